#pragma once

#include "model/core/FileNode.h"

#include <QColor>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace qv {

// One drawable piece of the map, made once by a layout engine and never changed.
//
// Sunburst geometry: angles in radians from 0 to 2π, measured from the direction of
// positive x and growing CLOCKWISE ON SCREEN, because screen y grows downward (angle =
// atan2(dy, dx) with dy = y - centreY). Radii are in points from the centre of the
// layout rectangle. QPainter's arc angles grow counter-clockwise in 1/16 degree, so a
// painter needs start = -startAngle and span = -(endAngle - startAngle) after
// converting to degrees; building paths from points at (cx + r cos a, cy + r sin a)
// needs no conversion.
//
// Treemap geometry: `rect` in the coordinates of the rectangle given to the engine;
// angles and radii are 0.
struct MapSegment {
    // The node shown; for aggregate, free-space and inaccessible-space segments the
    // node whose children or volume they summarise (the ring's parent in the sunburst,
    // the focused node in the treemap).
    FileNodePtr node;
    int depth = 1; // sunburst ring number (1 next to the hole); treemap always 1
    double startAngle = 0;
    double endAngle = 0;
    double innerRadius = 0;
    double outerRadius = 0;
    std::optional<QRectF> rect; // treemap only
    QColor color;
    bool isGroupedSmallerObjects = false;
    bool isInaccessibleSpace = false;
    bool isFreeSpace = false;
    bool isHiddenAggregate = false;
    // Set for the two aggregates only (hidden items, smaller objects); negative.
    std::optional<int64_t> aggregateID;
    // Allocated bytes summed into the aggregate; set exactly when aggregateID is.
    std::optional<int64_t> aggregateSize;

    // All four kind flags false: the segment draws `node` itself.
    bool isNodeSegment() const {
        return !isGroupedSmallerObjects && !isInaccessibleSpace && !isFreeSpace && !isHiddenAggregate;
    }
    // The id hovering this segment stores as the highlighted id: the aggregate's id for
    // aggregates, none for free and inaccessible space, the node's id otherwise.
    std::optional<int64_t> highlightID() const {
        if (aggregateID)
            return aggregateID;
        if (isInaccessibleSpace || isFreeSpace)
            return std::nullopt;
        return node ? std::optional<int64_t>(node->id()) : std::nullopt;
    }
};

} // namespace qv
