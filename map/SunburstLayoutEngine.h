#pragma once

#include "map/QuorvaLayoutEngine.h"

#include <vector>

namespace qv {

// Concentric rings around a centre hole: ring 1 holds the focused node's children,
// ring 2 theirs, up to style.sunburstRingCount rings. Arc angles are proportional to
// allocated size; children too small to see (below the threshold, or shorter than one
// point at the ring's middle radius) merge into one smaller-objects arc per parent.
// At a volume root ring 1 covers the volume: children largest first, hidden items,
// inaccessible space, free space (when shown).
//
// Angles follow MapSegment: radians from +x, clockwise on screen (y down). Radii are
// measured from the centre of the layout rectangle.
class SunburstLayoutEngine final : public QuorvaLayoutEngine {
public:
    using QuorvaLayoutEngine::QuorvaLayoutEngine;

    std::vector<MapSegment> layout(const FileNodePtr& node, const std::optional<VolumeContext>& volumeContext,
                                   const QRectF& rect) const override;

    // count + 1 radii: entry 0 is the hole's radius, entry k the outer edge of ring k
    // before the ring gap. A count below 1 counts as 1, a taper is clamped to
    // [0.05, 1], an outer radius below the inner one gives rings of thickness 0.
    static std::vector<double> ringBoundaries(int count, double inner, double outer, double taper);
};

} // namespace qv
