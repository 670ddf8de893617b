/*
 * Draws and drives the checkboxes that put files on the cleanup list, one for a single node and
 * one for a group. Neither widget flips a mark of its own: a click or Space changes the store, and
 * the store's change signal brings the widget back to recompute what it shows. The hidden-files
 * setting feeds the same path. Painting goes through free functions that take a cell rectangle and
 * work without either widget.
 */
#include "filelist/CleanupCheckbox.h"

#include "filelist/CleanupRules.h"
#include "filelist/RowStyle.h"
#include "filelist/SymbolIcons.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace qv {

CleanupCheckboxAppearance cleanupCheckboxAppearance(const FileNode& node, const CleanupListStore& store,
                                                    const SettingsStore& settings) {
    using Kind = CleanupCheckboxAppearance::Kind;
    // Membership is tested before eligibility, so an item already listed stays removable even if
    // the settings would now refuse to add it.
    if (store.includedIDs().count(node.id()))
        return {Kind::checked, QStringLiteral("Remove from cleanup list")};
    if (!isEligibleForCleanup(node, settings))
        return {Kind::lock,
                QStringLiteral("Hidden items cannot be added to the cleanup list \u2014 enable in Settings")};
    return {Kind::unchecked, QStringLiteral("Add to cleanup list")};
}

void paintCheckIndicator(QPainter& painter, const QWidget* widget, const QRect& cell, bool checked,
                         double opacity, bool hovered) {
    QStyle* style = widget ? widget->style() : nullptr;
    if (!style)
        return;
    QStyleOptionButton option;
    if (widget)
        option.initFrom(widget);
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    // Centres the indicator at the style's own size: a 16x16 indicator in a 40x24 cell at (0, 0)
    // lands at (12, 4).
    option.rect =
        QRect(cell.x() + (cell.width() - width) / 2, cell.y() + (cell.height() - height) / 2, width, height);
    // Assignment discards the state flags initFrom took from the widget, so hover depends on the
    // argument alone and not on the pointer being somewhere over a larger widget.
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    if (hovered)
        option.state |= QStyle::State_MouseOver;
    else
        option.state &= ~QStyle::State_MouseOver;
    option.state &= ~QStyle::State_HasFocus;
    painter.save();
    // Multiplied with the painter's current opacity, so a caller already painting at 0.5 gets 0.25
    // for an argument of 0.5.
    painter.setOpacity(painter.opacity() * opacity);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    painter.restore();
}

void paintCleanupCheckbox(QPainter& painter, const QWidget* widget, const QRect& cell,
                          const CleanupCheckboxAppearance& appearance, bool hovered) {
    using Kind = CleanupCheckboxAppearance::Kind;
    if (appearance.kind == Kind::lock) {
        const QPalette palette = widget ? widget->palette() : QPalette();
        const QRectF box(QPointF(cell.center()) - QPointF(6, 6), QSizeF(12, 12));
        paintSymbol(painter, Symbol::lock, box, secondaryTextColor(palette));
        return;
    }
    paintCheckIndicator(painter, widget, cell, appearance.kind == Kind::checked, 1, hovered);
}

void CleanupCheckboxBase::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void CleanupCheckboxBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Both pointers are dereferenced without a check on every paint and toggle, so they must be
// non-null and outlive the widget.
CleanupCheckbox::CleanupCheckbox(FileNodePtr node, CleanupListStore* store, SettingsStore* settings,
                                 QWidget* parent)
    : CleanupCheckboxBase(parent), node_(std::move(node)), store_(store), settings_(settings) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    connect(store_, &CleanupListStore::includedIDsChanged, this, &CleanupCheckbox::refresh);
    connect(settings_, &SettingsStore::allowDeletingHiddenFilesChanged, this, &CleanupCheckbox::refresh);
    refresh();
}

CleanupCheckbox::~CleanupCheckbox() = default;

CleanupCheckboxAppearance CleanupCheckbox::appearance() const {
    return cleanupCheckboxAppearance(*node_, *store_, *settings_);
}

void CleanupCheckbox::toggle() {
    if (appearance().kind == CleanupCheckboxAppearance::Kind::lock)
        return;
    toggleCleanupMembership(node_, *store_, *settings_);
}

void CleanupCheckbox::refresh() {
    // The tooltip is stored text and has to be renewed here, while the mark is worked out afresh
    // in each paint.
    setToolTip(appearance().toolTip);
    update();
}

void CleanupCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCleanupCheckbox(painter, this, rect(), appearance(), hovered_);
}

void CleanupCheckbox::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void CleanupCheckbox::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

CleanupGroupCheckbox::CleanupGroupCheckbox(CleanupListStore* store, SettingsStore* settings,
                                           NodesProvider nodes, QWidget* parent)
    : CleanupCheckboxBase(parent), store_(store), settings_(settings), nodes_(std::move(nodes)) {
    setFocusPolicy(Qt::TabFocus);
    connect(store_, &CleanupListStore::includedIDsChanged, this, &CleanupGroupCheckbox::nodesChanged);
    connect(settings_, &SettingsStore::allowDeletingHiddenFilesChanged, this,
            &CleanupGroupCheckbox::nodesChanged);
    nodesChanged();
}

CleanupGroupCheckbox::~CleanupGroupCheckbox() = default;

void CleanupGroupCheckbox::setNodesProvider(NodesProvider nodes) {
    nodes_ = std::move(nodes);
    nodesChanged();
}

// The span owns nothing: the provider must keep its nodes alive while the result is used. Without
// a provider the group is empty.
std::span<const FileNodePtr> CleanupGroupCheckbox::nodes() const {
    return nodes_ ? nodes_() : std::span<const FileNodePtr>();
}

void CleanupGroupCheckbox::nodesChanged() {
    const std::optional<bool> state = cleanupCheckState(nodes(), *store_, *settings_);
    // An unchanged state ends here, so replacing the nodes may emit no stateChanged. The
    // constructor's call runs before anyone can connect, so owners must read the first state
    // themselves.
    if (state == state_)
        return;
    state_ = state;
    update();
    Q_EMIT stateChanged();
}

void CleanupGroupCheckbox::toggle() {
    toggleCleanupGroup(nodes(), *store_, *settings_);
}

void CleanupGroupCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An empty optional is not equal to true, so a group without a single state is drawn as an
    // unchecked box at the mixed opacity.
    paintCheckIndicator(painter, this, rect(), state_ == true, state_ ? 1 : kMixedCheckboxOpacity);
}

} // namespace qv
