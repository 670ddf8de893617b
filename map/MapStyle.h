#pragma once

#include "model/core/FileNode.h"

#include <QColor>

namespace qv {

// The map's fixed look. The program uses exactly one set of these values (the
// defaults below); the layout engines and the drawing read the same numbers.
// Fields marked "unused" take part in neither layout nor drawing and are kept so the
// set stays complete.
struct MapStyle {
    double saturationBase = 0.875;     // node saturation in ring 1
    double saturationStep = 0.289;     // saturation lost per ring further out
    double saturationMin = 0.183;      // lowest node saturation
    double brightnessBase = 1.0;       // ring-1 brightness before the cap
    double brightnessStep = 0.101;     // brightness added per ring further out
    double brightnessMax = 0.95;       // cap on node brightness
    double centerHoleRatio = 0.355;    // sunburst hole radius / (shorter side / 2)
    double ringGap = 0.647;            // points taken off every ring's outer radius
    double segmentAngularGap = 0;      // radians between neighbouring node arcs (half each side)
    double aggregateAngularGap = 0;    // radians around aggregate / free / inaccessible arcs
    double aggregateExplodeOffset = 0; // unused
    double sunburstRingCount = 3;      // rounded to the nearest whole number
    double ringTaper = 1.0;            // thickness ratio of neighbouring rings
    double stageTopColor = 0;          // unused
    double stageBottomColor = 0;       // unused
    double stageGlowOpacity = 0.184;
    double hubRimOpacity = 0.613;
    double hubShadowOpacity = 0; // unused
    double segmentGradientDepth = 0.135;
    double separatorStrokeWidth = 0.401;
    double separatorOpacity = 0.2;
    double hiddenItemsGray = 0.341;
    double smallerObjectsOpacity = 0.286;
    double freeSpaceGray = 0.731;
    double inaccessibleGray = 0.55;
    double frostTint = 0;
    double selectionFillOpacity = 0.322;
    double selectionStrokeOpacity = 0.901;
    double selectionStrokeWidth = 2.504;
    double selectionNotchLength = 0; // unused
    double treemapCornerRadius = 9.595;
    double treemapGap = 2.701;

    // Colour of a node drawn with hue index `hueIndex` out of `hueCount` hues, in ring
    // `depth` (1 = innermost; the treemap always uses 1). Hues wrap after 12, so at most
    // 12 evenly spaced hues appear. Cloud placeholders are paler.
    QColor nodeColor(int hueIndex, int hueCount, int depth,
                     CloudStatus cloudStatus = CloudStatus::notApplicable) const;
    // Colour of a smaller-objects aggregate: the node colour of its hue and ring without
    // the cloud adjustment, at smallerObjectsOpacity.
    QColor smallerObjectsColor(int hueIndex, int hueCount, int depth) const;
    // The grey of hidden items, free or inaccessible space (`gray` is one of
    // hiddenItemsGray, freeSpaceGray, inaccessibleGray), tinted by frostTint.
    QColor neutralColor(double gray) const;

    // Hue, saturation and brightness of nodeColor as exact numbers (QColor rounds them).
    static double hueFor(int hueIndex, int hueCount);
    double saturationFor(int depth, CloudStatus cloudStatus) const;
    double brightnessFor(int depth, CloudStatus cloudStatus) const;
};

// The one style set the program uses.
inline constexpr MapStyle kMapStyle{};

} // namespace qv
