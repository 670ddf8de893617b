/*
 * Paints small vector symbols from fixed coordinates on a 16-unit grid. `paintPanelSymbol` saves
 * the painter, maps the grid onto the target with `onGrid`, sets a default pen without a brush,
 * and lets each case override these before the final restore. Two cases build on a symbol of the
 * shared row set, which takes the caller's coordinates, so they leave the grid and enter it again.
 * `panelSymbolIcon` runs the same painting into pixmaps.
 */
#include "panels/PanelSymbols.h"

#include "filelist/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Every symbol is drawn on a 16 x 16 grid and scaled to the rectangle.
constexpr double kGrid = 16;

// A four-pointed star with concave sides, centred at `c`.
QPainterPath sparkle(QPointF c, double r) {
    QPainterPath path;
    // The control points lie 0.28 r from the centre along each axis, nearer than the 0.5 r of a
    // straight edge's midpoint, which bends the edges inward. For r = 5.5, k is 1.54.
    const double k = r * 0.28;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    path.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    path.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    path.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    return path;
}

void drawGear(QPainter& p, QPointF c, double r, int teeth) {
    QPainterPath path;
    // Two points per tooth, alternating between the full radius and 0.78 of it. Eight teeth give
    // 16 points, 22.5 degrees apart; with r = 4.8 the inner ones lie at about 3.74.
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = M_PI * i / teeth;
        const double radius = i % 2 == 0 ? r : r * 0.78;
        const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawEllipse(c, r * 0.32, r * 0.32);
}

// Maps the 16 x 16 grid onto the square centred in `rect`, the way the rows' symbols are drawn.
void onGrid(QPainter& painter, const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    painter.setRenderHint(QPainter::Antialiasing);
    // The translation comes first because it is in the caller's units. A 32 x 20 rectangle at the
    // origin gives side 20, an offset of (6, 0) and a scale of 1.25. Pen widths are scaled as
    // well, so lines thicken with the symbol.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
}

} // namespace

void paintPanelSymbol(QPainter& painter, PanelSymbol symbol, const QRectF& rect, const QColor& color) {
    // An empty rectangle would give a zero or negative scale. Returning before the save keeps
    // saves and restores paired.
    if (std::min(rect.width(), rect.height()) <= 0)
        return;
    painter.save();
    onGrid(painter, rect);
    painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case PanelSymbol::sparkles:
        // Filled without an outline, since the round-joined pen would blunt the points of the
        // stars.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(sparkle({6.5, 9.0}, 5.5));
        painter.drawPath(sparkle({12.5, 3.5}, 2.8));
        painter.drawPath(sparkle({13.0, 12.5}, 2.0));
        break;
    case PanelSymbol::checkmarkCircle:
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.drawPolyline(QPolygonF({{5.0, 8.3}, {7.2, 10.5}, {11.2, 5.8}}));
        break;
    case PanelSymbol::grid2x2:
        // The squares span 2 to 7 and 9 to 14 on each axis, symmetric about the centre at 8. The
        // pen takes 0.65 from each side of the gap of 2, which leaves 0.7 clear.
        for (double x : {2.0, 9.0})
            for (double y : {2.0, 9.0})
                painter.drawRoundedRect(QRectF(x, y, 5, 5), 1.2, 1.2);
        break;
    case PanelSymbol::chevronUp:
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{3.5, 10.5}, {8.0, 5.5}, {12.5, 10.5}}));
        break;
    case PanelSymbol::chevronDown:
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{3.5, 5.5}, {8.0, 10.5}, {12.5, 5.5}}));
        break;
    case PanelSymbol::appBadge:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 11.0, 11.0), 2.5, 2.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot covers the square's top right corner and reaches x = 15.4, just inside the grid.
        painter.drawEllipse(QPointF(12.8, 3.2), 2.6, 2.6);
        break;
    case PanelSymbol::photo:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13.0, 11.0), 1.5, 1.5);
        painter.drawPolyline(QPolygonF({{1.8, 12.0}, {6.0, 7.5}, {9.0, 10.5}, {11.0, 8.5}, {14.2, 11.8}}));
        painter.drawEllipse(QPointF(10.8, 5.6), 1.2, 1.2);
        break;
    case PanelSymbol::film:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13.0, 11.0), 1.5, 1.5);
        painter.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 13.5));
        painter.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 13.5));
        for (double y : {5.5, 8.0, 10.5}) {
            painter.drawLine(QPointF(1.5, y), QPointF(4.5, y));
            painter.drawLine(QPointF(11.5, y), QPointF(14.5, y));
        }
        break;
    case PanelSymbol::musicNote:
        painter.setBrush(color);
        painter.drawEllipse(QPointF(5.0, 12.0), 2.3, 1.8);
        // Only the note's head is filled. `drawPath` would close and fill the open flag curve if
        // the brush stayed set.
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(7.2, 12.0), QPointF(7.2, 2.0));
        painter.drawPath([] {
            QPainterPath flag;
            flag.moveTo(7.2, 2.0);
            flag.cubicTo(9.5, 3.2, 12.5, 4.0, 12.0, 7.5);
            return flag;
        }());
        break;
    case PanelSymbol::docText:
        // The rows' page, with lines of text on it.
        painter.restore();
        // Painted after the restore because `rect` is in the caller's coordinates; under the
        // grid's transform the page would be scaled and moved twice. The new save pairs with the
        // restore at the end of the function, and the grid and the pen have to be set again.
        paintSymbol(painter, Symbol::doc, rect, color);
        painter.save();
        onGrid(painter, rect);
        painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
        for (double y : {7.0, 9.5, 12.0})
            painter.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    case PanelSymbol::shippingBox:
        painter.drawPolygon(
            QPolygonF({{1.5, 5.0}, {8.0, 2.0}, {14.5, 5.0}, {14.5, 12.0}, {8.0, 15.0}, {1.5, 12.0}}));
        painter.drawPolyline(QPolygonF({{1.5, 5.0}, {8.0, 8.0}, {14.5, 5.0}}));
        painter.drawLine(QPointF(8.0, 8.0), QPointF(8.0, 15.0));
        break;
    case PanelSymbol::hammer:
        painter.drawLine(QPointF(3.0, 14.0), QPointF(10.0, 7.0));
        painter.drawPolygon(QPolygonF({{7.5, 3.0}, {11.0, 1.5}, {15.0, 5.5}, {12.0, 8.5}}));
        break;
    case PanelSymbol::gearshape2:
        drawGear(painter, {6.0, 6.0}, 4.8, 8);
        drawGear(painter, {11.5, 11.5}, 3.6, 7);
        break;
    case PanelSymbol::questionFolder: {
        // The rows' folder, with a question mark in it.
        painter.restore();
        paintSymbol(painter, Symbol::folder, rect, color);
        // As with the page, the restore dropped the grid and the pen, so both are set up again for
        // the mark.
        painter.save();
        onGrid(painter, rect);
        painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath mark;
        mark.moveTo(6.3, 7.6);
        mark.cubicTo(6.3, 5.9, 9.7, 5.9, 9.7, 7.6);
        mark.cubicTo(9.7, 8.8, 8.0, 8.8, 8.0, 10.2);
        painter.drawPath(mark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot's top is at 10.95, just below the round end of the stroke at 10.2 + 0.65 =
        // 10.85, so the two stay apart.
        painter.drawEllipse(QPointF(8.0, 11.7), 0.75, 0.75);
        break;
    }
    }
    painter.restore();
}

QIcon panelSymbolIcon(PanelSymbol symbol, const QColor& color, int size) {
    QIcon icon;
    // One pixmap for normal and one for double-density screens: size 16 gives 16 and 32 pixels.
    // The colour is fixed in them, so a palette change needs a new icon.
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before the painter is created, so both passes draw in the same logical rectangle of
        // `size` by `size`.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's content is uninitialised, and the symbol covers only part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintPanelSymbol(painter, symbol, QRectF(0, 0, size, size), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace qv
