#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// The pure parts of the settings window: how its controls map onto the stored values,
// and the texts it builds from them.

// The threshold slider has integer ticks 0…kThresholdTicks; tick n is the fraction
// n ÷ 10000, so the ends are exactly 0 and 0.05.
inline constexpr int kThresholdTicks = 500;
double thresholdForTick(int tick);
// The tick nearest to a stored fraction, kept within the slider.
int tickForThreshold(double fraction);
// The fraction as a percentage with one decimal: 0 → "0.0%", 0.025 → "2.5%".
QString thresholdPercentText(double fraction);

// "Version 1.2.3", or "Version —" without a version.
QString versionText(const QString& shortVersion);
// The program's version as the build names it (the CMake project's version).
QString applicationShortVersion();

// The donation page with "src" naming where the link was followed from ("qv-settings",
// "qv-help-menu" or "qv-cleanup").
QUrl donationPageUrl(const QString& source);

} // namespace qv
