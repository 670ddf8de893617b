/*
 * Derives the map's colours from segment fills and the desktop palette, mixing channels as
 * fractions from 0 to 1.
 */
#include "map/MapColors.h"

#include "map/MapRenderer.h"

namespace qv {

namespace mapdraw {

namespace {

constexpr double kHiddenNodeOpacity = 0.65;

} // namespace

QColor baseColor(const MapSegment& segment) {
    if (segment.isNodeSegment() && segment.node && segment.node->isHidden())
        return withAlpha(segment.color, segment.color.alphaF() * kHiddenNodeOpacity);
    return segment.color;
}

QColor underWhite(const QColor& color, double alpha) {
    // Each channel moves toward 1 by alpha, so 0.4 at 0.5 gives 0.7. The input's own alpha is
    // ignored.
    return QColor::fromRgbF(float(color.redF() + (1 - color.redF()) * alpha),
                            float(color.greenF() + (1 - color.greenF()) * alpha),
                            float(color.blueF() + (1 - color.blueF()) * alpha), 1.0f);
}

QColor darkened(const QColor& color, double opacity) {
    // Black adds nothing to a channel, so scaling is enough: 0.8 at 0.25 gives 0.6.
    return QColor::fromRgbF(float(color.redF() * (1 - opacity)), float(color.greenF() * (1 - opacity)),
                            float(color.blueF() * (1 - opacity)), color.alphaF());
}

} // namespace mapdraw

MapPalette MapPalette::fromPalette(const QPalette& palette) {
    MapPalette map;
    map.windowBackground = palette.color(QPalette::Active, QPalette::Window);
    map.label = palette.color(QPalette::Active, QPalette::WindowText);
    map.secondaryLabel = mapdraw::withAlpha(map.label, 0.55);
    map.tertiaryLabel = mapdraw::withAlpha(map.label, 0.3);
    map.accent = palette.color(QPalette::Active, QPalette::Highlight);
    // Lightness runs from 0 to 255, so 128 splits it in half.
    map.isDark = map.windowBackground.lightness() < 128;
    return map;
}

} // namespace qv
