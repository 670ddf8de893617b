#pragma once

#include "map/QuorvaLayoutEngine.h"

#include <vector>

namespace qv {

// One level of the focused node as a squarified treemap: a rectangle per child with an
// area proportional to its allocated size, then one each for the smaller objects, the
// small hidden items and, at a volume root, inaccessible and (when shown) free space.
// Every rectangle is inset by half of style.treemapGap on all sides.
//
// Only rectangles with positive width and height are returned, and nothing is ever
// divided by a side of zero or less. Zero-byte entries take no part. Below a volume
// root, a child whose share cannot outgrow the gap (area at most treemapGap²) is
// counted into the smaller-objects rectangle instead of becoming an invisible sliver;
// so only the children that can be seen are sorted, however many the folder holds.
//
// The segments come in item order (children largest first, then smaller objects,
// hidden items, inaccessible and free space), but the rectangles are placed largest
// first, as the squarified rows need: a summary placed before larger ones would be
// squeezed into a strip along a whole side.
class TreemapLayoutEngine final : public QuorvaLayoutEngine {
public:
    using QuorvaLayoutEngine::QuorvaLayoutEngine;

    std::vector<MapSegment> layout(const FileNodePtr& node, const std::optional<VolumeContext>& volumeContext,
                                   const QRectF& rect) const override;

    // The squarified placement of `areas` (item order, summing to rect's area) in
    // `rect`, each rectangle inset by gap / 2. Entries that get no positive area are
    // empty rectangles (QRectF()). Exposed for tests of the placement itself.
    static std::vector<QRectF> squarify(std::span<const double> areas, const QRectF& rect, double gap);
};

} // namespace qv
