/*
 * Draws and runs the checkboxes of the cleanup list, one kind for a single node and one for a
 * group of rows. The membership itself lives in CleanupListStore: a toggle changes the store, and
 * its includedIDsChanged signal brings the widgets up to date. The single checkbox works out its
 * appearance afresh whenever it paints, while the group checkbox caches its state and repaints
 * only when that changes. The paint functions take a palette and a cell and need no widget.
 */
#include "items/CleanupCheckbox.h"

#include "items/CleanupRules.h"
#include "items/RowStyle.h"
#include "items/Symbols.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/NodePrefetch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qv {

CleanupCheckboxAppearance cleanupCheckboxAppearance(const FileNode& node, const CleanupListStore& store,
                                                    const SettingsStore& settings) {
    using Kind = CleanupCheckboxAppearance::Kind;
    // Membership is tested before eligibility, so a listed node that has become ineligible still
    // shows a check and can be taken off, rather than a lock.
    if (store.includedIDs().count(node.id()))
        return {Kind::checked, QCoreApplication::translate("CleanupCheckbox", "Remove from cleanup list")};
    if (!isEligibleForCleanup(node, settings))
        return {Kind::lock,
                QCoreApplication::translate(
                    "CleanupCheckbox",
                    "Hidden items cannot be added to the cleanup list \u2014 enable in Settings")};
    return {Kind::unchecked, QCoreApplication::translate("CleanupCheckbox", "Add to cleanup list")};
}

void paintCheckIndicator(QPainter& painter, const QPalette& palette, const QRect& cell, bool checked,
                         double opacity, CheckIndicatorState state) {
    constexpr double kSide = 14;
    // QRect::center gives a whole pixel, so half a pixel is added to reach its middle: in a cell
    // 23 wide starting at 0 the centre is 11.5 and the box runs from 4.5 to 18.5.
    const QRectF box(QPointF(cell.center()) + QPointF(0.5, 0.5) - QPointF(kSide / 2, kSide / 2),
                     QSizeF(kSide, kSide));
    const QColor accent = accentColor(palette);
    // The Active group is named explicitly, so these colours stay the same when the window loses
    // focus.
    const QColor selectedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    QColor border = palette.color(QPalette::Active, QPalette::Text);
    border.setAlphaF(state.isHovered ? 0.6f : 0.4f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied with the opacity already set on the painter, so a caller that fades a whole row
    // fades the box too; restore puts the old value back.
    painter.setOpacity(painter.opacity() * opacity);
    if (checked) {
        // On a selected row fill and mark trade colours, since an accent box would blend into the
        // highlight.
        const QColor fill = state.isOnSelection ? selectedText : accent;
        const QColor mark = state.isOnSelection ? accent : selectedText;
        painter.setPen(QPen(fill.darker(state.isHovered ? 115 : 105), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        QPainterPath tick;
        tick.moveTo(box.left() + 3.4, box.center().y() + 0.3);
        tick.lineTo(box.left() + 6.0, box.bottom() - 3.6);
        tick.lineTo(box.right() - 3.2, box.top() + 3.6);
        painter.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(state.isOnSelection ? selectedText : border, 1));
        painter.setBrush(palette.color(QPalette::Active, QPalette::Base));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    painter.restore();
}

void paintCleanupCheckbox(QPainter& painter, const QPalette& palette, const QRect& cell,
                          const CleanupCheckboxAppearance& appearance, CheckIndicatorState state) {
    using Kind = CleanupCheckboxAppearance::Kind;
    // The lock takes the place of the box and does not react to hovering.
    if (appearance.kind == Kind::lock) {
        const QRectF box(QPointF(cell.center()) - QPointF(6, 6), QSizeF(12, 12));
        paintSymbol(painter, Symbol::lock, box,
                    state.isOnSelection ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                        : secondaryTextColor(palette));
        return;
    }
    paintCheckIndicator(painter, palette, cell, appearance.kind == Kind::checked, 1, state);
}

void CleanupCheckboxBase::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing the button outside the widget does nothing, so a press can be called off by
    // dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void CleanupCheckboxBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        toggle();
        return;
    }
    // The base class ignores the event, which passes other keys on to the parent widget.
    QWidget::keyPressEvent(event);
}

// The node must not be null, as appearance dereferences it, and the store and the settings must
// outlive the widget.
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
    toggleCleanupMembership(node_, *store_, *settings_);
}

void CleanupCheckbox::refresh() {
    // The tool tip is stored in the widget and has to be set again on each change; the drawing
    // follows from the repaint.
    setToolTip(appearance().toolTip);
    update();
}

void CleanupCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCleanupCheckbox(painter, palette(), rect(), appearance(), {.isHovered = hovered_});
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
    connect(store_, &CleanupListStore::includedIDsChanged, this, &CleanupGroupCheckbox::refreshState);
    // Which rows are eligible changes with the setting.
    connect(settings_, &SettingsStore::allowDeletingHiddenFilesChanged, this,
            &CleanupGroupCheckbox::nodesChanged);
    nodesChanged();
}

CleanupGroupCheckbox::~CleanupGroupCheckbox() = default;

void CleanupGroupCheckbox::setNodesProvider(NodesProvider nodes) {
    nodes_ = std::move(nodes);
    nodesChanged();
}

// From here on the eligible ids are kept between changes of the list, so a change in the store
// needs a count instead of a walk over the rows. In return nodesChanged must be called whenever
// the rows change, or the state is counted from the old ones.
void CleanupGroupCheckbox::keepRowsUntilNodesChanged() {
    keepsRows_ = true;
    nodesChanged();
}

// The span only views the provider's storage, which must stay alive and unchanged while a caller
// walks it. No provider counts as no rows.
std::span<const FileNodePtr> CleanupGroupCheckbox::nodes() const {
    return nodes_ ? nodes_() : std::span<const FileNodePtr>();
}

void CleanupGroupCheckbox::nodesChanged() {
    // The ids are taken before the state is worked out, because currentState counts them.
    if (keepsRows_)
        takeRows();
    refreshState();
}

void CleanupGroupCheckbox::takeRows() {
    eligibleIDs_.clear();
    const std::span<const FileNodePtr> rows = nodes();
    // Read once for the whole walk instead of once per row.
    const bool allowHidden = settings_->allowDeletingHiddenFiles();
    for (size_t i = 0; i < rows.size(); ++i) {
        prefetchNodeAhead(rows, i);
        if (isEligibleForCleanup(*rows[i], allowHidden))
            eligibleIDs_.insert(rows[i]->id(), 0);
    }
}

std::optional<bool> CleanupGroupCheckbox::currentState() const {
    if (!keepsRows_)
        return cleanupCheckState(nodes(), *store_, *settings_);
    // Only eligible rows count. With 5 rows of which 3 are eligible, 3 listed gives true, 2 gives
    // no value, meaning mixed, and 0 gives false.
    const size_t listed = eligibleIDs_.countShared(store_->includedIDs());
    // Tested before the full count, so a list without eligible rows is unchecked; there 0 listed
    // would also equal a size of 0.
    if (listed == 0)
        return false;
    if (listed == eligibleIDs_.size())
        return true;
    return std::nullopt;
}

void CleanupGroupCheckbox::refreshState() {
    const std::optional<bool> state = currentState();
    // A store change that leaves this state as it was causes neither a repaint nor a signal.
    if (state == state_)
        return;
    state_ = state;
    update();
    Q_EMIT stateChanged();
}

void CleanupGroupCheckbox::toggle() {
    if (keepsRows_)
        toggleCleanupGroup(nodes(), state_, *store_, *settings_);
    else
        toggleCleanupGroup(nodes(), *store_, *settings_);
}

void CleanupGroupCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The mixed state has no value, which compares unequal to true, so it is drawn as an unchecked
    // box at kMixedCheckboxOpacity.
    paintCheckIndicator(painter, palette(), rect(), state_ == true, state_ ? 1 : kMixedCheckboxOpacity);
}

} // namespace qv
