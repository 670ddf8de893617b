#pragma once

// The treemap's painter. Internal to the map's painting: only map/ files include this.

#include "map/MapRenderer.h"

#include <QRectF>

class QPainter;

namespace qv::mapdraw {

// The rectangles' fills, sheen and separators; rectangles outside `visible` (the part
// of the canvas being painted, a strip of it when the base layer is painted in
// parallel) are skipped.
void paintTreemapSegments(QPainter& painter, const MapScene& scene, const QRectF& visible);

// A rectangle's name and size, in the colour that reads on its fill as drawn.
void drawTreemapLabel(QPainter& painter, const MapSegment& segment, const MapScene& scene);

} // namespace qv::mapdraw
