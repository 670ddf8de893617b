/*
 * Paints and explains the panel cells that show more than text. Both paint() and helpEvent() first
 * ask the host for the cell's kind and node, then either handle the cell here or pass it to
 * QStyledItemDelegate. Checkbox appearance is worked out from the two stores at each call, so
 * nothing about a row is cached. The static painting helpers need no delegate instance.
 */
#include "panels/PanelRowDelegate.h"

#include "items/CleanupCheckbox.h"
#include "items/CloudBadge.h"
#include "items/RowStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace qv {

// The stores are kept as plain pointers and dereferenced for checkbox cells, so they must outlive
// the delegate. The host's cellKind and nodeAt are called unconditionally and must be set; only
// isLive may be empty.
PanelRowDelegate::PanelRowDelegate(Host host, CleanupListStore* store, SettingsStore* settings,
                                   QObject* parent)
    : QStyledItemDelegate(parent), host_(std::move(host)), store_(store), settings_(settings) {}

PanelRowDelegate::~PanelRowDelegate() = default;

void PanelRowDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    // Works on a copy, because the caller's option is const and still describes the whole cell.
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    // The widget's own style comes first, so a style set on one view is respected; the
    // application's serves when the option names no widget.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
}

void PanelRowDelegate::paintRowCheckbox(QPainter& painter, const QPalette& palette, const QRect& cell,
                                        const FileNode& node, bool isLive, const CleanupListStore& store,
                                        const SettingsStore& settings) {
    // The stores are not consulted here: a node that may not act looks unchecked even if it is
    // still listed.
    if (!isLive) {
        paintCheckIndicator(painter, palette, cell, false, 0.3);
        return;
    }
    paintCleanupCheckbox(painter, palette, cell, cleanupCheckboxAppearance(node, store, settings));
}

void PanelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const Cell kind = host_.cellKind(index);
    const FileNodePtr node = host_.nodeAt(index);
    // A cell without a node gets the default painting whatever its kind, so the cases below can
    // dereference the node.
    if (kind == Cell::text || !node) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool isLive = !host_.isLive || host_.isLive(*node);
    switch (kind) {
    case Cell::checkbox:
        paintBackground(painter, option);
        paintRowCheckbox(*painter, option.palette, option.rect, *node, isLive, *store_, *settings_);
        return;
    case Cell::cloud:
        paintBackground(painter, option);
        paintCloudBadge(*painter, QRectF(option.rect), node->cloudStatus(), option.palette);
        return;
    case Cell::name: {
        // The painter is shared with the cells drawn after this one, so the opacity has to be
        // undone.
        painter->save();
        if (node->isRestricted() || !isLive)
            painter->setOpacity(kRestrictedRowOpacity);
        QStyledItemDelegate::paint(painter, option, index);
        painter->restore();
        return;
    }
    case Cell::text:
        break;
    }
}

bool PanelRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Cell kind = host_.cellKind(index);
    const FileNodePtr node = host_.nodeAt(index);
    if (!node || (kind != Cell::checkbox && kind != Cell::cloud))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text;
    if (kind == Cell::checkbox) {
        // A node that may not act leaves the text empty, and so shows no tip.
        if (!host_.isLive || host_.isLive(*node))
            text = cleanupCheckboxAppearance(*node, *store_, *settings_).toolTip;
    } else if (const auto badge = cloudBadgeAppearance(node->cloudStatus())) {
        text = badge->toolTip;
    }
    // Hiding the tip keeps the one of a previously hovered cell from lingering; returning true
    // marks the event as handled.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}

} // namespace qv
