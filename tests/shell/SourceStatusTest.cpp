/*
 * Checks the status line under a sidebar source in two steps: what it says, and how it is
 * shortened to fit. A table of cases feeds one parameterised test, which builds a ScanSource from
 * a row, passes it to sourceStatusLine() and compares kind, text and tooltip, with sizeCaption()
 * checked against the same expected caption. A separate test then measures captions with real font
 * metrics and passes them to SidebarRowDelegate::fittedCaption() at shrinking widths.
 */
#include "shell/SourceStatus.h"
#include "items/SizeText.h"
#include "shell/SidebarRowDelegate.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace qv {
namespace {

// One row of the table: the first fields go into the ScanSource, the expected ones are compared
// with the result. Rows are brace-initialised by position, so a new field belongs at the end with
// a default, or the existing rows shift.
struct StatusCase {
    const char* name;
    ScanSourceKind kind;
    // Empty means unknown, which differs from zero: a volume with 0 available, 0 total and 0
    // indexed still expects "Zero kB free of Zero kB — Zero kB indexed", while one lacking either
    // capacity expects no free-space part.
    std::optional<int64_t> available;
    std::optional<int64_t> total;
    std::optional<int64_t> indexed;
    bool restricted;
    SourceStatusLine::Kind expectedKind;
    const char* expectedText; // caption, or empty
    // Rows that stop before this field still hand noAccess to the source, even when restricted is
    // false, so they also show that a fault alone doesn't change the caption.
    ScanRootFault fault = ScanRootFault::noAccess;
    const char* expectedFaultText = "No access — check permissions";
    const char* expectedToolTipWord = "permission";
};

// Decimal, to match the expected texts: 40 * kGB is 40,000,000,000 bytes and reads "40 GB". With
// 1024-based units it would be about 42.9 billion bytes.
const int64_t kGB = 1'000'000'000;

class SourceStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SourceStatusTest, TheStatusLineFollowsKindCapacitiesLastScanAndRestriction) {
    const StatusCase& c = GetParam();
    ScanSource source{.id = QUuid::createUuid(),
                      .url = "/x",
                      .displayName = "X",
                      .kind = c.kind,
                      .lastScanAllocatedSize = c.indexed,
                      .volumeAvailableCapacity = c.available,
                      .volumeTotalCapacity = c.total,
                      .lastScanWasRestricted = c.restricted,
                      .lastScanRootFault = c.fault};
    const SourceStatusLine line = sourceStatusLine(source);
    EXPECT_EQ(line.kind, c.expectedKind);
    // Restricted rows are judged by the fault text and tooltip only; their expectedText is not
    // read, and sizeCaption() is not called for them.
    if (c.expectedKind == SourceStatusLine::Kind::restricted) {
        EXPECT_EQ(line.text.toStdString(), c.expectedFaultText);
        // The match is case-sensitive, so the word in the row must be written as it appears inside
        // the tooltip.
        EXPECT_TRUE(line.toolTip.contains(QString::fromUtf8(c.expectedToolTipWord)))
            << line.toolTip.toStdString();
        EXPECT_FALSE(line.toolTip.contains("Full Disk Access"));
    } else {
        EXPECT_EQ(line.text, QString::fromUtf8(c.expectedText));
        EXPECT_TRUE(line.toolTip.isEmpty());
        // A missing caption becomes a null QString, which compares equal to an empty one, so rows
        // expecting "" accept both no caption and an empty caption.
        const std::optional<QString> caption = sizeCaption(source);
        EXPECT_EQ(caption.value_or(QString()), QString::fromUtf8(c.expectedText));
    }
}

using K = SourceStatusLine::Kind;
using S = ScanSourceKind;

// The lambda turns the row's name into the test's name, so names must be unique and hold no spaces
// or punctuation, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceStatusTest,
    ::testing::Values(
        StatusCase{"VolumeNeverScanned",
                   S::internalVolume,
                   40 * kGB,
                   100 * kGB,
                   {},
                   false,
                   K::caption,
                   "40 GB free of 100 GB"},
        StatusCase{"VolumeScanned", S::externalVolume, 40 * kGB, 100 * kGB, 55 * kGB, false, K::caption,
                   "40 GB free of 100 GB — 55 GB indexed"},
        StatusCase{"NetworkVolumeScanned", S::networkVolume, 1 * kGB, 2 * kGB, 1 * kGB, false, K::caption,
                   "1 GB free of 2 GB — 1 GB indexed"},
        StatusCase{"VolumeWithoutTotal", S::externalVolume, 40 * kGB, {}, {}, false, K::none, ""},
        StatusCase{"VolumeWithoutAvailable", S::externalVolume, {}, 100 * kGB, {}, false, K::none, ""},
        StatusCase{"VolumeMissingACapacityScanned",
                   S::externalVolume,
                   {},
                   100 * kGB,
                   3 * kGB,
                   false,
                   K::caption,
                   "3 GB"},
        StatusCase{"FavoriteNeverScanned", S::favoriteFolder, {}, {}, {}, false, K::none, ""},
        StatusCase{"FavoriteScanned", S::favoriteFolder, {}, {}, 2 * kGB, false, K::caption, "2 GB"},
        StatusCase{"FavoriteHoldingCapacitiesShowsNoFreeSpace",
                   S::favoriteFolder,
                   40 * kGB,
                   100 * kGB,
                   {},
                   false,
                   K::none,
                   ""},
        StatusCase{"FavoriteHoldingCapacitiesScanned", S::favoriteFolder, 40 * kGB, 100 * kGB, 2 * kGB, false,
                   K::caption, "2 GB"},
        StatusCase{"ZeroBytesAreSpelledOut", S::internalVolume, 0, 0, 0, false, K::caption,
                   "Zero kB free of Zero kB — Zero kB indexed"},
        StatusCase{"ZeroBytesIndexedFavorite", S::favoriteFolder, {}, {}, 0, false, K::caption, "Zero kB"},
        StatusCase{"RestrictedWinsOverEveryCaption", S::internalVolume, 40 * kGB, 100 * kGB, 55 * kGB, true,
                   K::restricted, ""},
        StatusCase{"RestrictedFavoriteWithoutSizes", S::favoriteFolder, {}, {}, {}, true, K::restricted, ""},
        StatusCase{"AFavoriteWhoseFolderIsGone",
                   S::favoriteFolder,
                   {},
                   {},
                   0,
                   true,
                   K::restricted,
                   "",
                   ScanRootFault::notFound,
                   "Folder not found",
                   "moved"},
        StatusCase{"AFavoriteThatIsAFileOrAFIFO",
                   S::favoriteFolder,
                   {},
                   {},
                   0,
                   true,
                   K::restricted,
                   "",
                   ScanRootFault::notAFolder,
                   "Not a folder",
                   "not a folder"},
        StatusCase{"AFaultWithoutARestrictedScanSaysNothing",
                   S::favoriteFolder,
                   {},
                   {},
                   2 * kGB,
                   false,
                   K::caption,
                   "2 GB",
                   ScanRootFault::notFound}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv

namespace qv {
namespace {

// A narrow sidebar cuts the free-space part first: the scanned size is what the user looks
// for after a scan.
TEST(SidebarCaption, TheScannedSizeStaysReadableWhenTheCaptionIsCut) {
    // Pixel widths depend on the font of the machine, so the widths below are derived from
    // measured text.
    const QFontMetrics metrics(QApplication::font());
    const QString caption = QStringLiteral("123.4 GB free of 500.1 GB \u2014 87.2 GB indexed");
    // Must stay the exact end of the caption, including the space before the dash, because the
    // loop compares with endsWith().
    const QString tail = QStringLiteral(" \u2014 87.2 GB indexed");
    const int full = metrics.horizontalAdvance(caption);
    EXPECT_EQ(SidebarRowDelegate::fittedCaption(caption, metrics, full), caption);
    // From barely too narrow, through the tail plus 80 pixels, down to room for just "123.4…"
    // before the tail.
    for (const int width :
         {full - 5, metrics.horizontalAdvance(tail) + 80,
          metrics.horizontalAdvance(tail) + metrics.horizontalAdvance(QStringLiteral("123.4\u2026"))}) {
        const QString fitted = SidebarRowDelegate::fittedCaption(caption, metrics, width);
        EXPECT_TRUE(fitted.endsWith(tail)) << fitted.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(fitted), width) << fitted.toStdString();
    }
    // Too narrow even for the tail alone: the separator goes as well, and the text starts at the
    // scanned size.
    const QString tiny =
        SidebarRowDelegate::fittedCaption(caption, metrics, metrics.horizontalAdvance(tail) - 10);
    EXPECT_TRUE(tiny.startsWith(QStringLiteral("87"))) << tiny.toStdString();
    // Without an indexed part there is nothing to protect, so the result must equal Qt's ordinary
    // elision on the right.
    const QString plain = QStringLiteral("123.4 GB free of 500.1 GB");
    EXPECT_EQ(SidebarRowDelegate::fittedCaption(plain, metrics, metrics.horizontalAdvance(plain) - 20),
              metrics.elidedText(plain, Qt::ElideRight, metrics.horizontalAdvance(plain) - 20));
}

} // namespace
} // namespace qv
