#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPolygonF>

class QPainter;

namespace qv {

// Antialiased fills in horizontal bands of a few device rows.
//
// Qt's antialiasing rasterizer gets slower than linear with a shape's height (a
// 2-pixel-wide shape 780 rows tall costs about 80 times one 64 rows tall), and it
// hands span batches of about a hundred and more to a thread pool, which costs more
// than the blending itself for thin shapes. The map fills thousands of tall thin
// arcs, so every fill is cut at whole device rows into bands: the coverage of each
// pixel is computed exactly as before (the cuts lie on pixel boundaries), the cost
// becomes linear in the height and every batch stays small.
//
// `path` is in the painter's logical coordinates; the fill rule is the path's.
void fillBanded(QPainter& painter, const QPainterPath& path, const QBrush& brush);

// The part of `polygon` between the horizontal lines y = top and y = bottom.
QPolygonF clipToBand(const QPolygonF& polygon, double top, double bottom);

// Rows per band, in device pixels.
inline constexpr int kFillBandRows = 16;

} // namespace qv
