// The addresses the Help menu and the banner open.

#include "app/SupportLinks.h"
#include "shell/SettingsControls.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SupportLinks, TheSupportMailCarriesVersionBuildAndSystemInSubjectAndBody) {
    // The build is a bare "?" and must come through unchanged. The system text has an ampersand, a
    // plus and spaces, which have a meaning of their own in a query.
    const QUrl url =
        supportMailUrl(QStringLiteral("1.2"), QStringLiteral("?"), QStringLiteral("Debian & co + 12"));
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("support@example.com"));
    const QUrlQuery query(url);
    // Decoded in full, so the texts can be compared as a reader sees them. The order is checked
    // too: subject first, then body.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("subject"));
    EXPECT_EQ(items[0].second, QStringLiteral("Quorvane 1.2 (?) \u2014 support"));
    EXPECT_EQ(items[1].first, QStringLiteral("body"));
    EXPECT_EQ(items[1].second, QStringLiteral("\n\n\u2014\nQuorvane 1.2 (build ?)\nDebian & co + 12"));
    // Mail programs read the address as sent; a "+" or "&" of the texts must not split it.
    const QString sent = QString::fromUtf8(url.toEncoded());
    // The encoded form must have no raw space, and "&" and "+" must appear as %26 and %2B. Many
    // readers take a bare "+" in a query for a space.
    EXPECT_FALSE(sent.contains(u' '));
    EXPECT_TRUE(sent.contains(QStringLiteral("%26"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("%2B"))) << sent.toStdString();
}

TEST(SupportLinks, TheDonationPageNamesWhereTheLinkWas) {
    // Each tag must come back unchanged from the query's "src" item.
    for (const char* tag : {"qv-help-menu", "qv-cleanup", "qv-settings"}) {
        const QUrl url = donationPageUrl(QString::fromLatin1(tag));
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("src")), QString::fromLatin1(tag));
        // Checks just the end of the host, so a subdomain passes as well.
        EXPECT_TRUE(url.host().endsWith(QStringLiteral("example.org")));
    }
    EXPECT_EQ(websiteDomain(), QStringLiteral("example.com"));
    EXPECT_TRUE(websiteUrl().isValid());
}

} // namespace
} // namespace qv
