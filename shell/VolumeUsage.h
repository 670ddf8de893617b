#pragma once

#include "model/ScanSource.h"

#include <QColor>
#include <QGradientStops>
#include <QList>

#include <optional>

namespace qv {

// How full a volume is, as the gallery's ring and percent line show it.
//
// Counted in integers: used = total − available (never below 0 nor above total), the
// whole percentage is used × 100 ÷ total truncated, and the thresholds compare used × 100
// with 85 × total and 95 × total. A fraction computed as 1 − available ÷ total in floating
// point lands just below exact values (a disk 10 % full would read "9% full").
struct VolumeUsage {
    enum class Tone { normal, warning, critical }; // below 85 %, from 85 %, from 95 %

    double fraction = 0; // used ÷ total, 0…1: the arc's length
    int percentFull = 0; // 0…100
    Tone tone = Tone::normal;

    bool operator==(const VolumeUsage&) const = default;
};

// None unless both capacities are present and the total is at least 1 byte.
std::optional<VolumeUsage> volumeUsage(const ScanSource& source);
std::optional<VolumeUsage> volumeUsage(std::optional<int64_t> available, std::optional<int64_t> total);

// The six colours of the ring's gradient, red through yellow, green, cyan and blue to violet.
QList<QColor> ringColors();

// The arc's gradient as a QConicalGradient takes it: its start angle (degrees,
// counter-clockwise from 3 o'clock) and its stops.
//
// The arc runs clockwise from 12 o'clock over `fraction` of a turn. Its angular gradient
// spans −90° to fraction × 360° − 90° measured in the arc's own frame, which is then turned
// by −90° with the arc; so on screen the gradient starts at 9 o'clock, a quarter turn
// before the arc. Outside that span the gradient holds its last colour for the first half
// of the rest of the turn and its first colour for the second half. Qt's conical gradient
// instead always covers a full turn counter-clockwise, so the stops are the same colours
// at mirrored positions.
struct RingGradient {
    double startAngle = 0;
    QGradientStops stops;
};
RingGradient ringGradient(double fraction);

} // namespace qv
