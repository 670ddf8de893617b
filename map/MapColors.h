#pragma once

// The colour maths both painters share. Internal to the map's painting: only map/
// files include this.

#include "map/MapSegment.h"

#include <QColor>

#include <algorithm>

namespace qv::mapdraw {

inline QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

inline QColor white(double alpha) {
    return withAlpha(Qt::white, alpha);
}

// A segment's fill before sheen: hidden items are drawn fainter.
QColor baseColor(const MapSegment& segment);

// White at `alpha` over an opaque colour, as an opaque colour.
QColor underWhite(const QColor& color, double alpha);

// A colour as it looks under a black line of `opacity`.
QColor darkened(const QColor& color, double opacity);

} // namespace qv::mapdraw
