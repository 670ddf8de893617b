#pragma once

// The passes the base layer is painted in, shared by MapRenderer (in one piece) and
// MapBaseLayerCache (the shapes in parallel strips). Internal to the map's painting:
// only map/ files include this.

#include "map/MapRenderer.h"

#include <QRectF>

class QPainter;

namespace qv::mapdraw {

// The background and, for the sunburst, its glow.
void paintStage(QPainter& painter, const MapScene& scene);

// The segments' shapes: fills, sheen and separators. `visible` is the part of the
// canvas being painted, for painting the layer in strips.
void paintSegmentShapes(QPainter& painter, const MapScene& scene, const QRectF& visible);

// What the base layer shows on top of the shapes: cleanup badges, treemap labels and
// the sunburst's hub. Mostly text, so never painted in strips.
void paintSegmentMarks(QPainter& painter, const MapScene& scene);

} // namespace qv::mapdraw
