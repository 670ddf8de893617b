#pragma once

// The drawing steps both painters and the overlay share: fills, outlines, the
// separator pen and placed text. Internal to the map's painting: only map/ files
// include this.

#include "map/MapStyle.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class QPainter;

namespace qv::mapdraw {

// Antialiasing for shapes and text, as every layer is painted.
void setUpPainter(QPainter& painter);

// Fills `path` through the banded rasterizer; `opaque` says the brush has no
// translucency, which allows a faster composition.
void fillShape(QPainter& painter, const QPainterPath& path, const QBrush& brush, bool opaque);

// An outline as a fill, so wide strokes go through the banded rasterizer as well.
void strokeShape(QPainter& painter, const QPainterPath& path, double width, const QColor& color);

// Sets the pen (and composition) of the thin dark line around a segment drawn over
// `under`; `strength` counts the lines drawn on one spot.
void setSeparatorPen(QPainter& painter, const MapStyle& style, const QColor& under, double strength = 1);

void drawTextTopLeft(QPainter& painter, const QFont& font, QPointF topLeft, const QString& text);
void drawTextTopRight(QPainter& painter, const QFont& font, QPointF topRight, const QString& text);
void drawTextCentered(QPainter& painter, const QFont& font, QPointF center, const QString& text);

} // namespace qv::mapdraw
