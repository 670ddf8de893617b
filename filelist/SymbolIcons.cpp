/*
 * Draws each symbol as vector shapes in one colour on a small fixed grid. paintSymbol maps that
 * grid onto the target rectangle, sets a default outline pen with no fill, and lets each case
 * change pen or brush as it needs. symbolIcon runs the same drawing into one pixmap per pixel
 * ratio, so icons and directly painted symbols share their shapes. Nothing is cached; each call
 * draws afresh.
 */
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

// The flat base comes from closeSubpath, which joins (12.2, 12.5) back to the start. Being closed,
// the outline serves both the stroked and the filled cloud.
QPainterPath cloudPath() {
    QPainterPath path;
    path.moveTo(4.2, 12.5);
    path.cubicTo(2.3, 12.5, 1.0, 11.2, 1.0, 9.5);
    path.cubicTo(1.0, 7.9, 2.2, 6.6, 3.8, 6.5);
    path.cubicTo(4.3, 4.4, 6.0, 3.0, 8.1, 3.0);
    path.cubicTo(10.4, 3.0, 12.2, 4.7, 12.4, 6.9);
    path.cubicTo(14.0, 7.1, 15.0, 8.3, 15.0, 9.8);
    path.cubicTo(15.0, 11.3, 13.8, 12.5, 12.2, 12.5);
    path.closeSubpath();
    return path;
}

QPainterPath folderPath() {
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6.0, 3.5);
    path.lineTo(7.5, 5.0);
    path.lineTo(14.5, 5.0);
    path.lineTo(14.5, 13.0);
    path.lineTo(1.5, 13.0);
    path.closeSubpath();
    return path;
}

// The second subpath is the folded corner, left open because it is only stroked.
QPainterPath docPath() {
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(9.5, 1.5);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    path.moveTo(9.5, 1.5);
    path.lineTo(9.5, 4.5);
    path.lineTo(12.5, 4.5);
    return path;
}

// Uses the painter's current pen and brush, so the caller sets a fill and no pen first.
void drawDots(QPainter& p, double y) {
    for (double x : {5.0, 8.0, 11.0})
        p.drawEllipse(QPointF(x, y), 0.9, 0.9);
}

} // namespace

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    // Returns before save(), so the save and restore calls stay paired.
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translating before scaling keeps the offset in the caller's units: a 30 x 16 rectangle at
    // the origin shifts by 7 and scales by 1. Pen widths scale too, so 1.3 becomes 2.6 at side 32.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    QPen pen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::lock: {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(3.0, 7.0, 10.0, 7.5), 1.5, 1.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath shackle;
        shackle.moveTo(5.2, 7.2);
        shackle.lineTo(5.2, 5.0);
        // Starts at the left end (180 degrees) and sweeps clockwise over the top; a positive sweep
        // would bulge down into the body.
        shackle.arcTo(QRectF(5.2, 1.6, 5.6, 6.4), 180, -180);
        shackle.lineTo(10.8, 7.2);
        painter.drawPath(shackle);
        break;
    }
    case Symbol::cloud:
        painter.drawPath(cloudPath());
        break;
    case Symbol::cloudFill:
        painter.setBrush(color);
        painter.drawPath(cloudPath());
        break;
    case Symbol::link: {
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        // Moves the origin to the grid's centre so the rotation turns the links in place. They
        // overlap by 0.8 around that centre.
        painter.translate(8, 8);
        painter.rotate(-45);
        painter.drawRoundedRect(QRectF(-6.8, -2.4, 7.2, 4.8), 2.4, 2.4);
        painter.drawRoundedRect(QRectF(-0.4, -2.4, 7.2, 4.8), 2.4, 2.4);
        painter.restore();
        break;
    }
    case Symbol::ellipsisCircle:
        // The ring is stroked before the brush is set; filled, it would swallow the dots, which
        // have the same colour.
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        drawDots(painter, 8);
        break;
    case Symbol::eyeSlash:
    case Symbol::eye: {
        QPainterPath eye;
        eye.moveTo(1.0, 8.0);
        // The control point at y = 1 pulls the lid only halfway, to a peak at y = 4.5.
        eye.quadTo(8.0, 1.0, 15.0, 8.0);
        eye.quadTo(8.0, 15.0, 1.0, 8.0);
        painter.drawPath(eye);
        painter.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        if (symbol == Symbol::eyeSlash)
            painter.drawLine(QPointF(2.5, 2.5), QPointF(13.5, 13.5));
        break;
    }
    case Symbol::magnifyingGlass:
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QPointF(6.8, 6.8), 4.6, 4.6);
        painter.drawLine(QPointF(10.2, 10.2), QPointF(14.2, 14.2));
        break;
    case Symbol::infoCircle:
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.6));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(8, 4.8), 0.95, 0.95);
        break;
    case Symbol::folder:
        painter.drawPath(folderPath());
        break;
    case Symbol::doc:
        painter.drawPath(docPath());
        break;
    }
    painter.restore();
}

QIcon symbolIcon(Symbol symbol, const QColor& color, int size, qreal devicePixelRatio) {
    QIcon icon;
    auto add = [&](qreal ratio) {
        // Rounds up so a fractional size loses no edge: 15 at ratio 1.5 gives 23 pixels.
        QPixmap pixmap(int(std::ceil(size * ratio)), int(std::ceil(size * ratio)));
        // Set before the painter opens, so drawing uses 0 to size at every ratio.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSymbol(painter, symbol, QRectF(0, 0, size, size), color);
        painter.end();
        icon.addPixmap(pixmap);
    };
    add(devicePixelRatio);
    // Skips the ratio already added: 1 yields two pixmaps, 1.5 yields three.
    for (qreal ratio : {1.0, 2.0})
        if (ratio != devicePixelRatio)
            add(ratio);
    return icon;
}

} // namespace qv
