#include "shell/VolumeUsage.h"

#include <algorithm>

namespace qv {

std::optional<VolumeUsage> volumeUsage(std::optional<int64_t> available, std::optional<int64_t> total) {
    if (!available || !total || *total < 1)
        return std::nullopt;
    const __int128 whole = *total;
    const __int128 used = std::clamp<__int128>(whole - *available, 0, whole);
    VolumeUsage usage;
    usage.fraction = double(used) / double(whole);
    usage.percentFull = int(used * 100 / whole);
    usage.tone = used * 100 >= whole * 95   ? VolumeUsage::Tone::critical
                 : used * 100 >= whole * 85 ? VolumeUsage::Tone::warning
                                            : VolumeUsage::Tone::normal;
    return usage;
}

std::optional<VolumeUsage> volumeUsage(const ScanSource& source) {
    return volumeUsage(source.volumeAvailableCapacity, source.volumeTotalCapacity);
}

QList<QColor> ringColors() {
    QList<QColor> colors;
    for (int i = 0; i <= 5; ++i)
        colors.push_back(QColor::fromHsvF(float(i * 0.2 * 0.75), 0.7f, 0.9f, 1.0f));
    return colors;
}

RingGradient ringGradient(double fraction) {
    const QList<QColor> colors = ringColors();
    const double f = std::clamp(fraction, 0.0, 1.0);
    // Position s of Qt's gradient (counter-clockwise from 9 o'clock) is 1 − s of a turn
    // clockwise from there: the gradient's colours run from s = 1 down to s = 1 − f, the
    // last colour fills the next half of the rest, the first colour the half up to s = 0.
    constexpr double kEdge = 1e-6;
    RingGradient gradient;
    gradient.startAngle = 180;
    const double rest = 1 - f;
    if (rest > 2 * kEdge) {
        gradient.stops.push_back({0, colors.front()});
        gradient.stops.push_back({rest / 2, colors.front()});
        gradient.stops.push_back({rest / 2 + kEdge, colors.back()});
    }
    for (qsizetype i = colors.size() - 1; i >= 0; --i) {
        const double t = double(i) / double(colors.size() - 1);
        gradient.stops.push_back({std::clamp(1 - t * f, 0.0, 1.0), colors[i]});
    }
    return gradient;
}

} // namespace qv
