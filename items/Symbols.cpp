/*
 * Draws the symbols as vector shapes and packs them into pixmaps and icons. paintSymbol first asks
 * solidShape for a filled path in a unit box; when there is none, drawLineSymbol strokes the
 * symbol on a 16 x 16 grid with the pen that paintSymbol has set. A symbol therefore belongs in
 * one of the two switches: in both, the solid one wins, and in neither, nothing is drawn. The icon
 * and pixmap functions funnel into paintedPixmap, which hands the paint callback logical
 * coordinates whatever the pixel ratio.
 */
#include "items/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {

// A four-pointed star with concave sides, centred at `c`; `fullness` sets how far the sides
// stay out from the centre (a fraction of `r`).
QPainterPath sparkle(QPointF c, double r, double fullness) {
    QPainterPath path(QPointF(c.x(), c.y() - r));
    // k places each curve's control point on the diagonal. At fullness 0.5 it would sit on the
    // line between two tips and the sides would be straight; smaller values pull the sides in.
    // With r 5.5 and fullness 0.28, k is 1.54.
    const double k = fullness * r;
    path.quadTo(QPointF(c.x() + k, c.y() - k), QPointF(c.x() + r, c.y()));
    path.quadTo(QPointF(c.x() + k, c.y() + k), QPointF(c.x(), c.y() + r));
    path.quadTo(QPointF(c.x() - k, c.y() + k), QPointF(c.x() - r, c.y()));
    path.quadTo(QPointF(c.x() - k, c.y() - k), QPointF(c.x(), c.y() - r));
    path.closeSubpath();
    return path;
}

// ---- Line symbols. Every one is drawn on a 16 x 16 grid and scaled to the rectangle.

constexpr double kGrid = 16;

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

QPainterPath docPath() {
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(9.5, 1.5);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    // The folded corner is a second, open subpath. Its callers set no brush, so it shows as two
    // strokes; a brush would fill it as if closed.
    path.moveTo(9.5, 1.5);
    path.lineTo(9.5, 4.5);
    path.lineTo(12.5, 4.5);
    return path;
}

void drawDots(QPainter& p, double y) {
    for (double x : {5.0, 8.0, 11.0})
        p.drawEllipse(QPointF(x, y), 0.9, 0.9);
}

void drawGear(QPainter& p, QPointF c, double r, int teeth) {
    QPainterPath path;
    // Points alternate between the tip radius and 0.78 of it, half a tooth apart. With 8 teeth and
    // r 4.8 that is 16 points, 22.5 degrees apart, at radii 4.8 and about 3.74.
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

// Draws a line symbol on a painter already mapped onto the grid, with the symbol's pen set
// and no brush.
void drawLineSymbol(QPainter& painter, Symbol symbol, const QColor& color) {
    // Cases change pen and brush without putting them back; paintSymbol's save and restore around
    // this call undo it.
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
        // The arc starts at the left (180 degrees) and the negative sweep takes it clockwise over
        // the top to the right side. Both legs end at y 7.2, inside the body that starts at 7.0,
        // so no gap shows.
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
        // The grid's centre becomes the origin so that the rotation turns the link in place. The
        // two capsules then lie along one axis and overlap by 0.8 (from -0.4 to 0.4); the corner
        // radius 2.4 is half their height.
        painter.translate(8, 8);
        painter.rotate(-45);
        painter.drawRoundedRect(QRectF(-6.8, -2.4, 7.2, 4.8), 2.4, 2.4);
        painter.drawRoundedRect(QRectF(-0.4, -2.4, 7.2, 4.8), 2.4, 2.4);
        painter.restore();
        break;
    }
    case Symbol::ellipsisCircle:
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        drawDots(painter, 8);
        break;
    case Symbol::eyeSlash:
    case Symbol::eye: {
        QPainterPath eye;
        eye.moveTo(1.0, 8.0);
        // A quadratic curve reaches only halfway to its control point: with the control at y 1 the
        // lid peaks at 4.5, which leaves room around the pupil of radius 2.2.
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
    case Symbol::sparkles:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(sparkle({6.5, 9.0}, 5.5, 0.28));
        painter.drawPath(sparkle({12.5, 3.5}, 2.8, 0.28));
        painter.drawPath(sparkle({13.0, 12.5}, 2.0, 0.28));
        break;
    case Symbol::checkmarkCircle:
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.drawPolyline(QPolygonF({{5.0, 8.3}, {7.2, 10.5}, {11.2, 5.8}}));
        break;
    case Symbol::grid2x2:
        // The squares cover 2 to 7 and 9 to 14, so the gap and margins are 2 each.
        for (double x : {2.0, 9.0})
            for (double y : {2.0, 9.0})
                painter.drawRoundedRect(QRectF(x, y, 5, 5), 1.2, 1.2);
        break;
    case Symbol::chevronUp:
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{3.5, 10.5}, {8.0, 5.5}, {12.5, 10.5}}));
        break;
    case Symbol::chevronDown:
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{3.5, 5.5}, {8.0, 10.5}, {12.5, 5.5}}));
        break;
    case Symbol::appBadge:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 11.0, 11.0), 2.5, 2.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12.8, 3.2), 2.6, 2.6);
        break;
    case Symbol::photo:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13.0, 11.0), 1.5, 1.5);
        painter.drawPolyline(QPolygonF({{1.8, 12.0}, {6.0, 7.5}, {9.0, 10.5}, {11.0, 8.5}, {14.2, 11.8}}));
        painter.drawEllipse(QPointF(10.8, 5.6), 1.2, 1.2);
        break;
    case Symbol::film:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13.0, 11.0), 1.5, 1.5);
        painter.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 13.5));
        painter.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 13.5));
        for (double y : {5.5, 8.0, 10.5}) {
            painter.drawLine(QPointF(1.5, y), QPointF(4.5, y));
            painter.drawLine(QPointF(11.5, y), QPointF(14.5, y));
        }
        break;
    case Symbol::musicNote:
        painter.setBrush(color);
        painter.drawEllipse(QPointF(5.0, 12.0), 2.3, 1.8);
        // Without clearing the brush the open flag curve would be filled too. The stem at x 7.2
        // meets the head, whose right edge is at 7.3.
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(7.2, 12.0), QPointF(7.2, 2.0));
        painter.drawPath([] {
            QPainterPath flag;
            flag.moveTo(7.2, 2.0);
            flag.cubicTo(9.5, 3.2, 12.5, 4.0, 12.0, 7.5);
            return flag;
        }());
        break;
    case Symbol::docText:
        // The page, with lines of text on it.
        painter.drawPath(docPath());
        painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
        for (double y : {7.0, 9.5, 12.0})
            painter.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    case Symbol::shippingBox:
        painter.drawPolygon(
            QPolygonF({{1.5, 5.0}, {8.0, 2.0}, {14.5, 5.0}, {14.5, 12.0}, {8.0, 15.0}, {1.5, 12.0}}));
        painter.drawPolyline(QPolygonF({{1.5, 5.0}, {8.0, 8.0}, {14.5, 5.0}}));
        painter.drawLine(QPointF(8.0, 8.0), QPointF(8.0, 15.0));
        break;
    case Symbol::hammer:
        painter.drawLine(QPointF(3.0, 14.0), QPointF(10.0, 7.0));
        painter.drawPolygon(QPolygonF({{7.5, 3.0}, {11.0, 1.5}, {15.0, 5.5}, {12.0, 8.5}}));
        break;
    case Symbol::gearshape2:
        drawGear(painter, {6.0, 6.0}, 4.8, 8);
        drawGear(painter, {11.5, 11.5}, 3.6, 7);
        break;
    case Symbol::questionFolder: {
        // The folder, with a question mark in it.
        painter.drawPath(folderPath());
        painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath mark;
        mark.moveTo(6.3, 7.6);
        mark.cubicTo(6.3, 5.9, 9.7, 5.9, 9.7, 7.6);
        mark.cubicTo(9.7, 8.8, 8.0, 8.8, 8.0, 10.2);
        painter.drawPath(mark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(8.0, 11.7), 0.75, 0.75);
        break;
    }
    case Symbol::chartPie: {
        // A disc with a slice drawn out of it, up and to the right.
        QPainterPath rest;
        rest.moveTo(7.3, 8.7);
        // Angles count counter-clockwise from the right, so this runs from the top round the left
        // to the right side and leaves the upper right quarter open. The slice fills that quarter
        // from a centre moved 1.4 right and 1.4 up, which makes the gap between them.
        rest.arcTo(QRectF(1.3, 2.7, 12.0, 12.0), 90, 270);
        rest.closeSubpath();
        painter.drawPath(rest);
        QPainterPath slice;
        slice.moveTo(8.7, 7.3);
        slice.arcTo(QRectF(2.7, 1.3, 12.0, 12.0), 0, 90);
        slice.closeSubpath();
        painter.drawPath(slice);
        break;
    }
    case Symbol::squareSplit:
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13.0, 13.0), 2.0, 2.0);
        painter.drawLine(QPointF(8.0, 1.5), QPointF(8.0, 14.5));
        painter.drawLine(QPointF(8.0, 8.0), QPointF(14.5, 8.0));
        painter.drawLine(QPointF(11.25, 8.0), QPointF(11.25, 14.5));
        break;
    default: // a solid shape, drawn by solidShape()
        break;
    }
}

// ---- Solid shapes. Every one is a path in a box of 0…1 on both axes, filled.

QPainterPath stroked(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    // A line has no area, so united() and subtracted() need it turned into an outline first. The
    // width is centred on the path and a round cap adds half of it at each end: a line from 0.14
    // to 0.86 at width 0.13 covers 0.075 to 0.925. simplified() merges the outline's overlapping
    // parts.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

QPainterPath line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath circle(QPointF center, double radius) {
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

QPainterPath checkmark() {
    QPainterPath path(QPointF(0.3, 0.52));
    path.lineTo(0.44, 0.66);
    path.lineTo(0.71, 0.36);
    return path;
}

QPainterPath digit(char c) {
    QFont font;
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath text;
    text.addText(0, 0, font, QString(QChar(c)));
    const QRectF box = text.boundingRect();
    // The digit fills 46 % of the circle's height, centred.
    const double scale = 0.46 / box.height();
    // QTransform applies the last call first: the glyph's centre moves to the origin, the glyph is
    // scaled, and then it lands on (0.5, 0.5). A glyph 70 high gets a factor of about 0.0066.
    // Centring by the drawn box rather than the text advance keeps a narrow 1 in the middle.
    QTransform t;
    t.translate(0.5, 0.5);
    t.scale(scale, scale);
    t.translate(-box.center().x(), -box.center().y());
    return t.map(text);
}

// The shape of a solid symbol; none for a line symbol.
std::optional<QPainterPath> solidShape(Symbol symbol) {
    // Marks inside a filled shape are cut out of it, not painted over it, so the background shows
    // through and one colour is enough.
    QPainterPath path;
    switch (symbol) {
    case Symbol::plus:
        // The two bars have to be united: as overlapping subpaths, the default odd-even fill would
        // leave a hole where they cross.
        path = stroked(line({0.5, 0.14}, {0.5, 0.86}), 0.13)
                   .united(stroked(line({0.14, 0.5}, {0.86, 0.5}), 0.13));
        break;
    case Symbol::warningTriangle: {
        QPainterPath triangle(QPointF(0.5, 0.1));
        triangle.lineTo(0.94, 0.88);
        triangle.lineTo(0.06, 0.88);
        triangle.closeSubpath();
        // Adding the stroke rounds the corners and grows the triangle by 0.04 on each side.
        path = triangle.united(stroked(triangle, 0.08));
        path = path.subtracted(stroked(line({0.5, 0.38}, {0.5, 0.6}), 0.1))
                   .subtracted(circle({0.5, 0.74}, 0.055));
        break;
    }
    case Symbol::internalDrive: {
        QPainterPath body;
        body.addRoundedRect(QRectF(0.06, 0.3, 0.88, 0.4), 0.1, 0.1);
        path = stroked(body, 0.07)
                   .united(stroked(line({0.16, 0.56}, {0.58, 0.56}), 0.05))
                   .united(circle({0.8, 0.56}, 0.045));
        break;
    }
    case Symbol::network: {
        QPainterPath globe = circle({0.5, 0.5}, 0.42);
        QPainterPath meridian;
        meridian.addEllipse(QPointF(0.5, 0.5), 0.18, 0.42);
        // The parallels have flat ends at 0.16 and 0.84, which lie within the ring's own width.
        // The final circle of 0.455 just contains the ring, whose outer edge is at 0.42 + 0.0325 =
        // 0.4525, and trims whatever would stick out.
        path = stroked(globe, 0.065)
                   .united(stroked(meridian, 0.055))
                   .united(stroked(line({0.08, 0.5}, {0.92, 0.5}), 0.055))
                   .united(stroked(line({0.16, 0.3}, {0.84, 0.3}), 0.05, Qt::FlatCap))
                   .united(stroked(line({0.16, 0.7}, {0.84, 0.7}), 0.05, Qt::FlatCap))
                   .intersected(circle({0.5, 0.5}, 0.455));
        break;
    }
    case Symbol::sparklesSlim:
        path = sparkle({0.42, 0.56}, 0.36, 0.18)
                   .united(sparkle({0.78, 0.22}, 0.17, 0.18))
                   .united(sparkle({0.8, 0.8}, 0.11, 0.18));
        break;
    case Symbol::cupAndSaucer: {
        QPainterPath cup(QPointF(0.14, 0.3));
        cup.lineTo(0.72, 0.3);
        cup.cubicTo(QPointF(0.72, 0.62), QPointF(0.62, 0.76), QPointF(0.43, 0.76));
        cup.cubicTo(QPointF(0.24, 0.76), QPointF(0.14, 0.62), QPointF(0.14, 0.3));
        cup.closeSubpath();
        QPainterPath handle;
        // The handle is a whole ring; its left part disappears in the cup's fill once united.
        handle.addEllipse(QPointF(0.76, 0.43), 0.1, 0.1);
        QPainterPath saucer;
        saucer.addRoundedRect(QRectF(0.04, 0.8, 0.86, 0.09), 0.045, 0.045);
        path = cup.united(stroked(handle, 0.07)).united(saucer);
        path = path.united(stroked(line({0.34, 0.08}, {0.34, 0.2}), 0.06))
                   .united(stroked(line({0.5, 0.08}, {0.5, 0.2}), 0.06));
        break;
    }
    case Symbol::lockShield: {
        QPainterPath shield(QPointF(0.5, 0.05));
        shield.cubicTo(QPointF(0.64, 0.14), QPointF(0.78, 0.17), QPointF(0.9, 0.18));
        shield.cubicTo(QPointF(0.9, 0.6), QPointF(0.74, 0.84), QPointF(0.5, 0.96));
        shield.cubicTo(QPointF(0.26, 0.84), QPointF(0.1, 0.6), QPointF(0.1, 0.18));
        shield.cubicTo(QPointF(0.22, 0.17), QPointF(0.36, 0.14), QPointF(0.5, 0.05));
        shield.closeSubpath();
        QPainterPath lockBody;
        lockBody.addRoundedRect(QRectF(0.35, 0.46, 0.3, 0.24), 0.04, 0.04);
        // The shackle begins at y 0.47, below the lock body's top edge at 0.46, so the two merge
        // into a single hole in the shield.
        QPainterPath shackle(QPointF(0.41, 0.47));
        shackle.lineTo(0.41, 0.39);
        shackle.arcTo(QRectF(0.41, 0.3, 0.18, 0.18), 180, -180);
        shackle.lineTo(0.59, 0.47);
        path = shield.subtracted(lockBody.united(stroked(shackle, 0.055, Qt::FlatCap)));
        break;
    }
    case Symbol::arrowDownApp: {
        QPainterPath square;
        square.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.2, 0.2);
        QPainterPath arrow = stroked(line({0.5, 0.24}, {0.5, 0.72}), 0.1);
        QPainterPath head(QPointF(0.3, 0.54));
        head.lineTo(0.5, 0.74);
        head.lineTo(0.7, 0.54);
        path = square.subtracted(arrow.united(stroked(head, 0.1)));
        break;
    }
    case Symbol::checkmarkCircleFill:
        path = circle({0.5, 0.5}, 0.46).subtracted(stroked(checkmark(), 0.09));
        break;
    case Symbol::circledOne:
    case Symbol::circledTwo:
    case Symbol::circledThree: {
        const char c = symbol == Symbol::circledOne ? '1' : symbol == Symbol::circledTwo ? '2' : '3';
        path = circle({0.5, 0.5}, 0.46).subtracted(digit(c));
        break;
    }
    default: // a line symbol
        return std::nullopt;
    }
    return path;
}

} // namespace

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color) {
    // The symbol stays square and centred: in a rect of 40 x 20 at (0, 0) it is 20 wide and starts
    // at x 10. An empty rect returns before save(), so save and restore stay paired.
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const QPointF origin(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QPainterPath> shape = solidShape(symbol)) {
        QTransform t;
        t.translate(origin.x(), origin.y());
        t.scale(side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(t.map(*shape));
    } else {
        painter.translate(origin);
        // Scaling the painter scales the pen widths too: at side 32 the factor is 2 and the 1.3
        // pen is 2.6 wide. Solid shapes are mapped instead, having no pen.
        painter.scale(side / kGrid, side / kGrid);
        painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        drawLineSymbol(painter, symbol, color);
    }
    painter.restore();
}

QPixmap paintedPixmap(int size, qreal devicePixelRatio, const IconPainter& paint) {
    // Rounded up so the last logical pixel is not cut: 15 at ratio 1.5 needs 22.5 and gets 23
    // pixels.
    const int pixels = int(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    // Set before the painter opens, so the painter works in logical units and the rect below can
    // stay at size x size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size));
    painter.end();
    return pixmap;
}

// paint runs two or three times per size, so it must give the same drawing on each call. Ratio 1
// yields pixmaps for 1 and 2; ratio 1.5 yields 1.5, 1 and 2, so the icon also has a sharp image
// for other screens. No sizes give a null icon.
QIcon paintedIcon(std::span<const int> sizes, qreal devicePixelRatio, const IconPainter& paint) {
    QIcon icon;
    for (int size : sizes) {
        icon.addPixmap(paintedPixmap(size, devicePixelRatio, paint));
        for (qreal ratio : {1.0, 2.0})
            if (ratio != devicePixelRatio)
                icon.addPixmap(paintedPixmap(size, ratio, paint));
    }
    return icon;
}

QPixmap symbolPixmap(Symbol symbol, int size, const QColor& color, qreal devicePixelRatio) {
    return paintedPixmap(size, devicePixelRatio, [&](QPainter& painter, const QRectF& rect) {
        paintSymbol(painter, symbol, rect, color);
    });
}

QIcon symbolIcon(Symbol symbol, const QColor& color, std::span<const int> sizes, qreal devicePixelRatio) {
    // The callback captures by reference, which holds because paintedIcon calls it before
    // returning and does not keep it.
    return paintedIcon(sizes, devicePixelRatio, [&](QPainter& painter, const QRectF& rect) {
        paintSymbol(painter, symbol, rect, color);
    });
}

QIcon symbolIcon(Symbol symbol, const QColor& color, int size, qreal devicePixelRatio) {
    // The span points at the parameter itself, which outlives the call.
    return symbolIcon(symbol, color, std::span<const int>(&size, 1), devicePixelRatio);
}

} // namespace qv
