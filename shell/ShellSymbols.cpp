/*
 * Draws single-colour symbols from geometry. symbolPath() builds one outline in a unit box,
 * paintShellSymbol() scales it to a square inside the target and fills it, and the pixmap and icon
 * functions go through that same painting. Because there is only one fill, lines are first turned
 * into areas and joined, and inner details such as a tick are cut out as holes that show the
 * background. Nothing is cached, so each paint builds its path again.
 */
#include "shell/ShellSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <numbers>

namespace qv {

namespace {

// Every symbol is drawn in a box of 0…1 on both axes and scaled to its rectangle.
QPainterPath stroked(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    // Turns a line into the closed area a pen of this width would cover, so that it can be united
    // with other shapes or subtracted from them. simplified() merges the overlapping pieces of the
    // stroke.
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

// A four-pointed star with curved sides, as a sparkle is drawn.
QPainterPath sparkle(QPointF c, double r) {
    QPainterPath path(QPointF(c.x(), c.y() - r));
    // The control points lie 0.18 of the radius from the centre on each axis, which pulls the
    // sides inward. A larger factor makes the star fatter, and at 0.5 its sides would be straight.
    const double k = 0.18 * r;
    path.quadTo(QPointF(c.x() + k, c.y() - k), QPointF(c.x() + r, c.y()));
    path.quadTo(QPointF(c.x() + k, c.y() + k), QPointF(c.x(), c.y() + r));
    path.quadTo(QPointF(c.x() - k, c.y() + k), QPointF(c.x() - r, c.y()));
    path.quadTo(QPointF(c.x() - k, c.y() - k), QPointF(c.x(), c.y() - r));
    path.closeSubpath();
    return path;
}

// This is an open line without area, so it has to go through stroked() before it can be cut from a
// shape.
QPainterPath checkmark() {
    QPainterPath path(QPointF(0.3, 0.52));
    path.lineTo(0.44, 0.66);
    path.lineTo(0.71, 0.36);
    return path;
}

QPainterPath digit(char c) {
    QFont font;
    // The 100 pixels only set the working precision. The scale below divides by the measured
    // height, so a digit 73 units tall is scaled by 0.46 / 73, about 0.0063.
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath text;
    text.addText(0, 0, font, QString(QChar(c)));
    const QRectF box = text.boundingRect();
    // The digit fills 46 % of the circle's height, centred.
    const double scale = 0.46 / box.height();
    QTransform t;
    // QTransform applies the last call first: the digit's centre moves to the origin, the digit is
    // scaled there, and the result moves to the middle of the box.
    t.translate(0.5, 0.5);
    t.scale(scale, scale);
    t.translate(-box.center().x(), -box.center().y());
    return t.map(text);
}

QPainterPath symbolPath(ShellSymbol symbol) {
    QPainterPath path;
    switch (symbol) {
    case ShellSymbol::plus:
        // The bars are united, not just added to one path, because the default odd-even fill would
        // leave a hole where they cross.
        path = stroked(line({0.5, 0.14}, {0.5, 0.86}), 0.13)
                   .united(stroked(line({0.14, 0.5}, {0.86, 0.5}), 0.13));
        break;
    case ShellSymbol::warningTriangle: {
        QPainterPath triangle(QPointF(0.5, 0.1));
        triangle.lineTo(0.94, 0.88);
        triangle.lineTo(0.06, 0.88);
        triangle.closeSubpath();
        // Joining the triangle with its own stroke rounds the corners and grows it by 0.04, half
        // the stroke's width.
        path = triangle.united(stroked(triangle, 0.08));
        // The exclamation mark is a hole. With its round caps the bar reaches down to 0.65 and the
        // dot starts at 0.685, so a strip of 0.035 keeps them apart.
        path = path.subtracted(stroked(line({0.5, 0.38}, {0.5, 0.6}), 0.1))
                   .subtracted(circle({0.5, 0.74}, 0.055));
        break;
    }
    case ShellSymbol::internalDrive: {
        QPainterPath body;
        body.addRoundedRect(QRectF(0.06, 0.3, 0.88, 0.4), 0.1, 0.1);
        path = stroked(body, 0.07)
                   .united(stroked(line({0.16, 0.56}, {0.58, 0.56}), 0.05))
                   .united(circle({0.8, 0.56}, 0.045));
        break;
    }
    case ShellSymbol::network: {
        QPainterPath globe = circle({0.5, 0.5}, 0.42);
        QPainterPath meridian;
        meridian.addEllipse(QPointF(0.5, 0.5), 0.18, 0.42);
        // The lines at 0.3 and 0.7 end about 0.394 from the centre, within the rim's band of
        // 0.3875 to 0.4525, and their flat caps add no length, so they meet the rim without
        // crossing it. The last clip, at 0.455, lies just outside the rim and leaves it whole.
        path = stroked(globe, 0.065)
                   .united(stroked(meridian, 0.055))
                   .united(stroked(line({0.08, 0.5}, {0.92, 0.5}), 0.055))
                   .united(stroked(line({0.16, 0.3}, {0.84, 0.3}), 0.05, Qt::FlatCap))
                   .united(stroked(line({0.16, 0.7}, {0.84, 0.7}), 0.05, Qt::FlatCap))
                   .intersected(circle({0.5, 0.5}, 0.455));
        break;
    }
    case ShellSymbol::sparkles:
        path =
            sparkle({0.42, 0.56}, 0.36).united(sparkle({0.78, 0.22}, 0.17)).united(sparkle({0.8, 0.8}, 0.11));
        break;
    case ShellSymbol::cupAndSaucer: {
        QPainterPath cup(QPointF(0.14, 0.3));
        cup.lineTo(0.72, 0.3);
        cup.cubicTo(QPointF(0.72, 0.62), QPointF(0.62, 0.76), QPointF(0.43, 0.76));
        cup.cubicTo(QPointF(0.24, 0.76), QPointF(0.14, 0.62), QPointF(0.14, 0.3));
        cup.closeSubpath();
        QPainterPath handle;
        // The ring's centre lies just outside the cup's side, so its left part merges into the cup
        // and only the outer loop shows.
        handle.addEllipse(QPointF(0.76, 0.43), 0.1, 0.1);
        QPainterPath saucer;
        saucer.addRoundedRect(QRectF(0.04, 0.8, 0.86, 0.09), 0.045, 0.045);
        path = cup.united(stroked(handle, 0.07)).united(saucer);
        path = path.united(stroked(line({0.34, 0.08}, {0.34, 0.2}), 0.06))
                   .united(stroked(line({0.5, 0.08}, {0.5, 0.2}), 0.06));
        break;
    }
    case ShellSymbol::lockShield: {
        QPainterPath shield(QPointF(0.5, 0.05));
        shield.cubicTo(QPointF(0.64, 0.14), QPointF(0.78, 0.17), QPointF(0.9, 0.18));
        shield.cubicTo(QPointF(0.9, 0.6), QPointF(0.74, 0.84), QPointF(0.5, 0.96));
        shield.cubicTo(QPointF(0.26, 0.84), QPointF(0.1, 0.6), QPointF(0.1, 0.18));
        shield.cubicTo(QPointF(0.22, 0.17), QPointF(0.36, 0.14), QPointF(0.5, 0.05));
        shield.closeSubpath();
        QPainterPath lockBody;
        lockBody.addRoundedRect(QRectF(0.35, 0.46, 0.3, 0.24), 0.04, 0.04);
        // The shackle starts at 0.47, a little below the body's top edge at 0.46, so the two join
        // even with flat caps.
        QPainterPath shackle(QPointF(0.41, 0.47));
        shackle.lineTo(0.41, 0.39);
        // Qt counts angles counter-clockwise from three o'clock, so this starts at the left and
        // sweeps clockwise over the top to (0.59, 0.39). A sweep of +180 would bend the bow down
        // into the body.
        shackle.arcTo(QRectF(0.41, 0.3, 0.18, 0.18), 180, -180);
        shackle.lineTo(0.59, 0.47);
        path = shield.subtracted(lockBody.united(stroked(shackle, 0.055, Qt::FlatCap)));
        break;
    }
    case ShellSymbol::arrowDownApp: {
        QPainterPath square;
        square.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.2, 0.2);
        // The shaft's round cap ends at 0.77, above the rounded tip of the head at 0.79, so it
        // doesn't stick out below the arrow.
        QPainterPath arrow = stroked(line({0.5, 0.24}, {0.5, 0.72}), 0.1);
        QPainterPath head(QPointF(0.3, 0.54));
        head.lineTo(0.5, 0.74);
        head.lineTo(0.7, 0.54);
        path = square.subtracted(arrow.united(stroked(head, 0.1)));
        break;
    }
    case ShellSymbol::checkmarkCircle:
        path = circle({0.5, 0.5}, 0.46).subtracted(stroked(checkmark(), 0.09));
        break;
    case ShellSymbol::circledOne:
    case ShellSymbol::circledTwo:
    case ShellSymbol::circledThree: {
        // The case labels let only three values in, so the last branch is circledThree.
        const char c = symbol == ShellSymbol::circledOne   ? '1'
                       : symbol == ShellSymbol::circledTwo ? '2'
                                                           : '3';
        path = circle({0.5, 0.5}, 0.46).subtracted(digit(c));
        break;
    }
    }
    return path;
}

} // namespace

void paintShellSymbol(QPainter& painter, ShellSymbol symbol, const QRectF& rect, const QColor& color) {
    // The shorter side decides. A 40 by 20 rectangle gives a side of 20 and a symbol that starts
    // 10 from the left; an empty rectangle draws nothing.
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    QTransform t;
    t.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    t.scale(side, side);
    // Saving keeps the hint, pen and brush set here from changing what the caller draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(t.map(symbolPath(symbol)));
    painter.restore();
}

QPixmap shellSymbolPixmap(ShellSymbol symbol, int size, const QColor& color, qreal devicePixelRatio) {
    // The buffer is counted in device pixels: size 16 at a ratio of 2 gives 32 by 32. Once the
    // ratio is set on the pixmap, the painter works in 16 logical units, which is why the drawing
    // below uses size alone. The ratio must be set before the painter is opened.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, so it has to be cleared before the symbol is blended
    // onto it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintShellSymbol(painter, symbol, QRectF(0, 0, size, size), color);
    return pixmap;
}

QIcon shellSymbolIcon(ShellSymbol symbol, const QColor& color) {
    QIcon icon;
    // This adds ten pixmaps, five sizes at two ratios, for QIcon to choose from. The colour is
    // fixed in them, so a new colour needs a new icon.
    for (int size : {16, 20, 24, 32, 48})
        for (qreal ratio : {1.0, 2.0})
            icon.addPixmap(shellSymbolPixmap(symbol, size, color, ratio));
    return icon;
}

} // namespace qv
