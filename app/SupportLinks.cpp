/*
 * Turns the build's constants into addresses and display texts, and composes the support mail's
 * address with its subject and body filled in. Nothing is cached; each call builds its result
 * anew.
 */
#include "app/SupportLinks.h"

#include "app/AppConfig.h"

#include <QSysInfo>
#include <QUrlQuery>

namespace qv {

namespace {

// Text of nothing but white space counts as unknown too.
QString orQuestionMark(const char* text) {
    const QString value = QString::fromUtf8(text).trimmed();
    return value.isEmpty() ? QStringLiteral("?") : value;
}

} // namespace

QUrl websiteUrl() {
    return QUrl(QString::fromUtf8(config::kWebsiteUrl));
}

QString websiteDomain() {
    QString host = websiteUrl().host();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

QString applicationVersion() {
    return orQuestionMark(config::kVersion);
}

QString applicationBuild() {
    return orQuestionMark(config::kBuildID);
}

QString systemVersion() {
    return QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
}

QUrl supportMailUrl(const QString& version, const QString& build, const QString& system) {
    // One arg() call with both values replaces the places in a single pass, so a "%2" inside the
    // version would stay as it is.
    const QString subject = QStringLiteral("Quorvane %1 (%2) \u2014 support").arg(version, build);
    // The two leading line breaks leave room for the user's message above the details.
    const QString body = QStringLiteral("\n\n\u2014\nQuorvane %1 (build %2)\n%3").arg(version, build, system);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromUtf8(config::kSupportEmail));
    QUrlQuery query;
    // Encoded in full, so a "+" or "&" in the texts stays part of them.
    query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(body)));
    url.setQuery(query);
    return url;
}

} // namespace qv
