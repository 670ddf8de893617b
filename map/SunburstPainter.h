#pragma once

// The sunburst's painter. Internal to the map's painting: only map/ files include this.

#include "map/MapRenderer.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace qv::mapdraw {

// The soft white glow behind the rings, part of the stage.
void drawStageGlow(QPainter& painter, QSizeF size, const MapStyle& style);

// The arcs' fills, sheen and separators about `center`; arcs outside `visible` (the
// part of the canvas being painted, a strip of it when the base layer is painted in
// parallel) are skipped.
void paintSunburstSegments(QPainter& painter, const MapScene& scene, QPointF center, const QRectF& visible);

// The label columns on both sides, with their leader lines.
void paintSunburstLabels(QPainter& painter, const MapScene& scene);

// The centre hole: its fill, rim, and the focused folder's name and size.
void paintHub(QPainter& painter, const MapScene& scene, QPointF center);

} // namespace qv::mapdraw
