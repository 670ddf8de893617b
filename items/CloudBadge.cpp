/*
 * Turns a node's cloud status into a symbol, a tool tip and a tint, and paints them. The widget
 * and the free paint function both go through one mapping, so size, tip and picture agree on which
 * statuses have a badge.
 */
#include "items/CloudBadge.h"

#include "items/RowStyle.h"

#include <QCoreApplication>
#include <QPainter>

namespace qv {

std::optional<CloudBadgeAppearance> cloudBadgeAppearance(CloudStatus status) {
    switch (status) {
    case CloudStatus::notApplicable:
        return std::nullopt;
    case CloudStatus::cloudPlaceholder:
        return CloudBadgeAppearance{
            Symbol::cloud,
            QCoreApplication::translate("CloudBadge", "Stored in cloud \u2014 not downloaded locally"),
            false};
    case CloudStatus::cloudDownloaded:
        return CloudBadgeAppearance{
            Symbol::cloudFill,
            QCoreApplication::translate("CloudBadge",
                                        "Backed up to cloud \u2014 downloaded locally (evictable)"),
            true};
    }
    // Reached only by a value outside the cases above, which then shows no badge.
    return std::nullopt;
}

void paintCloudBadge(QPainter& painter, const QRectF& rect, CloudStatus status, const QPalette& palette) {
    const auto appearance = cloudBadgeAppearance(status);
    if (!appearance)
        return;
    const QColor color = appearance->isTinted ? accentColor(palette) : secondaryTextColor(palette);
    // The symbol stays square and at most 14 wide: a 16 by 16 rect gives 14 with a margin of 1 on
    // each side, a 30 by 10 rect gives 10.
    const double side = std::min({rect.width(), rect.height(), 14.0});
    paintSymbol(painter, appearance->symbol,
                QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), color);
}

CloudBadge::CloudBadge(FileNodePtr node, QWidget* parent) : QWidget(parent), node_(std::move(node)) {
    refresh();
}

// Painting reads the status afresh, but the tip is stored, so without this call it would keep the
// old text. The layout is told too, because the size hint falls to zero when the badge goes away.
void CloudBadge::refresh() {
    const auto appearance = cloudBadgeAppearance(node_->cloudStatus());
    setToolTip(appearance ? appearance->toolTip : QString());
    updateGeometry();
    update();
}

CloudBadge::~CloudBadge() = default;

QSize CloudBadge::sizeHint() const {
    return cloudBadgeAppearance(node_->cloudStatus()) ? QSize(16, 16) : QSize(0, 0);
}

void CloudBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCloudBadge(painter, rect(), node_->cloudStatus(), palette());
}

} // namespace qv
