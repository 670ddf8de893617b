/*
 * Computes the map's colours in HSV: hue comes from an index, saturation and brightness from ring
 * depth and cloud status. The colour methods clamp these parts and join them, reading only the
 * style's own numbers, so call order doesn't matter.
 */
#include "map/MapStyle.h"

#include <algorithm>
#include <cmath>

namespace qv {

double MapStyle::hueFor(int hueIndex, int hueCount) {
    // Adding 12 before the second modulo keeps negative indexes in range: -1 becomes 11.
    const int wrapped = ((hueIndex % 12) + 12) % 12;
    // At least 1, so the division below never divides by zero.
    const int count = std::min(std::max(hueCount, 1), 12);
    // An index beyond the count would give a hue above 1; keep it on the colour wheel.
    const double hue = double(wrapped) / double(count);
    return hue - std::floor(hue);
}

double MapStyle::saturationFor(int depth, CloudStatus cloudStatus) const {
    double s = std::max(saturationBase - saturationStep * double(depth - 1), saturationMin);
    // Applied after the floor, so placeholders can fall below saturationMin.
    if (cloudStatus == CloudStatus::cloudPlaceholder)
        s *= 0.25;
    return s;
}

double MapStyle::brightnessFor(int depth, CloudStatus cloudStatus) const {
    // With the defaults ring 1 already exceeds the cap (1.0 against 0.95).
    double b = std::min(brightnessBase + brightnessStep * double(depth - 1), brightnessMax);
    if (cloudStatus == CloudStatus::cloudPlaceholder)
        b = std::min(b + 0.05, brightnessMax);
    return b;
}

// QColor::fromHsvF rejects components outside 0 to 1.
static double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

QColor MapStyle::nodeColor(int hueIndex, int hueCount, int depth, CloudStatus cloudStatus) const {
    return QColor::fromHsvF(float(hueFor(hueIndex, hueCount)), float(unit(saturationFor(depth, cloudStatus))),
                            float(unit(brightnessFor(depth, cloudStatus))), 1.0f);
}

QColor MapStyle::smallerObjectsColor(int hueIndex, int hueCount, int depth) const {
    return QColor::fromHsvF(
        float(hueFor(hueIndex, hueCount)), float(unit(saturationFor(depth, CloudStatus::notApplicable))),
        float(unit(brightnessFor(depth, CloudStatus::notApplicable))), float(unit(smallerObjectsOpacity)));
}

QColor MapStyle::neutralColor(double gray) const {
    // A frostTint of 0 leaves pure `gray`; at 1, 0.5 brightens to 0.59.
    return QColor::fromHsvF(0.58f, float(unit(frostTint * 0.4)),
                            float(unit(gray + (1 - gray) * 0.18 * frostTint)), 1.0f);
}

} // namespace qv
