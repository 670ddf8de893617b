#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// The addresses the Help menu, the reclaimed-space banner and the settings window lead to.
// They come from the build (app/AppConfig.h.in).

QUrl websiteUrl();
// The web site's host without a leading "www.", for the title "Visit example.com".
QString websiteDomain();
// The donation page with the place of the link as its "src" value ("qv-help-menu",
// "qv-cleanup", "qv-settings").
QUrl donationUrl(const QString& sourceTag);

// This build's version and build identifier; "?" where the build knows none.
QString applicationVersion();
QString applicationBuild();
// The running system, as the support mail names it.
QString systemVersion();

// A new mail to the support mailbox whose subject and body carry the version, the build and
// the system.
QUrl supportMailUrl(const QString& version, const QString& build, const QString& system);
// Opens the support mail in the user's mail program.
void openSupportEmail();

} // namespace qv
