#include "map/MapPaintPrimitives.h"

#include "map/BandedFill.h"
#include "map/MapColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <cmath>

namespace qv::mapdraw {

void setUpPainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// Opaque fills go in Source mode: for an opaque colour it gives the same pixels as
// SourceOver, and Qt blends its spans in place instead of handing them to a pool.
void fillShape(QPainter& painter, const QPainterPath& path, const QBrush& brush, bool opaque) {
    painter.setCompositionMode(opaque ? QPainter::CompositionMode_Source
                                      : QPainter::CompositionMode_SourceOver);
    fillBanded(painter, path, brush);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void strokeShape(QPainter& painter, const QPainterPath& path, double width, const QColor& color) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    fillShape(painter, stroker.createStroke(path), color, color.alpha() == 255);
}

// The separator drawn around every segment is a thin black line at low opacity. Over
// opaque colours it is drawn opaque in the darkened colour of what lies under it, in
// Source mode (the same pixels, blended without Qt's span pool); over translucent ones
// as black at the separator's opacity.
void setSeparatorPen(QPainter& painter, const MapStyle& style, const QColor& under, double strength) {
    const double darkness = 1 - std::pow(1 - style.separatorOpacity, strength);
    if (under.alpha() == 255) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(
            QPen(darkened(under, darkness), style.separatorStrokeWidth, Qt::SolidLine, Qt::FlatCap));
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(
            QPen(withAlpha(Qt::black, darkness), style.separatorStrokeWidth, Qt::SolidLine, Qt::FlatCap));
    }
    painter.setBrush(Qt::NoBrush);
}

void drawTextTopLeft(QPainter& painter, const QFont& font, QPointF topLeft, const QString& text) {
    painter.setFont(font);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

void drawTextTopRight(QPainter& painter, const QFont& font, QPointF topRight, const QString& text) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    painter.drawText(QPointF(topRight.x() - metrics.horizontalAdvance(text), topRight.y() + metrics.ascent()),
                     text);
}

void drawTextCentered(QPainter& painter, const QFont& font, QPointF center, const QString& text) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    painter.drawText(QPointF(center.x() - width / 2, center.y() - height / 2 + metrics.ascent()), text);
}

} // namespace qv::mapdraw
