#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// The addresses the Help menu and the support mail lead to. They come from the build
// (app/AppConfig.h.in); the donation page is shell/SettingsControls' donationPageUrl.

QUrl websiteUrl();
// The web site's host without a leading "www.", for the title "Visit example.com".
QString websiteDomain();

// This build's version and build identifier; "?" where the build knows none.
QString applicationVersion();
QString applicationBuild();
// The running system, as the support mail names it.
QString systemVersion();

// A new mail to the support mailbox whose subject and body carry the version, the build and
// the system.
QUrl supportMailUrl(const QString& version, const QString& build, const QString& system);

} // namespace qv
