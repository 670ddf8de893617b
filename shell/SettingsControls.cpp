#include "shell/SettingsControls.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#ifndef QV_VERSION
#define QV_VERSION ""
#endif
#ifndef QV_DONATION_URL
#define QV_DONATION_URL ""
#endif

namespace qv {

namespace {

constexpr double kTicksPerUnit = 10000;

} // namespace

double thresholdForTick(int tick) {
    // A division, not a multiplication by 0.0001: 500 ÷ 10000 is exactly the double 0.05.
    return double(std::clamp(tick, 0, kThresholdTicks)) / kTicksPerUnit;
}

int tickForThreshold(double fraction) {
    if (!std::isfinite(fraction))
        return 0;
    return int(std::clamp(std::lround(fraction * kTicksPerUnit), 0l, long(kThresholdTicks)));
}

QString thresholdPercentText(double fraction) {
    return QString::asprintf("%.1f%%", fraction * 100);
}

QString versionText(const QString& shortVersion) {
    return QCoreApplication::translate("SettingsView", "Version %1")
        .arg(shortVersion.isEmpty() ? QStringLiteral("—") : shortVersion);
}

QString applicationShortVersion() {
    return QStringLiteral(QV_VERSION);
}

QUrl donationPageUrl(const QString& source) {
    QUrl url(QString::fromUtf8(QV_DONATION_URL));
    // The configured address may carry a query of its own; the tag joins it.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("src"), source);
    url.setQuery(query);
    return url;
}

} // namespace qv
