/*
 * Checks the texts and byte counts behind two info panels, one for inaccessible space and one for
 * aggregated hidden items. The tests call the content functions directly and compare the returned
 * structs, so no widget is created. Expected sizes are built with byteCountText, which pins down
 * which byte count is shown and leaves its formatting out of the test.
 */
#include "map/MapPanels.h"

#include "items/SizeText.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::file;
using test::folder;

TEST(InaccessiblePanel, ShowsUsedMinusEnumeratedAndThePermissionsLine) {
    struct Case {
        const char* what;
        // The order is total capacity, available capacity, enumerated size, restricted paths.
        // {1000, 400, 500, 12} means 1000 - 400 = 600 used and 600 - 500 = 100 inaccessible.
        // {1000, 400, 700, 0} would come to -100 and is held at 0.
        SpaceAccounting accounting;
        int64_t bytes;
        // No value means no line at all. A restricted count of 0 gives that even while 100 bytes
        // are inaccessible.
        std::optional<QString> permissions;
    } cases[] = {
        {"twelve restricted",
         {1000, 400, 500, 12},
         100,
         QStringLiteral("(12 items inaccessible due to permissions)")},
        {"one restricted",
         {1000, 400, 500, 1},
         100,
         QStringLiteral("(1 item inaccessible due to permissions)")},
        {"none restricted", {1000, 400, 500, 0}, 100, std::nullopt},
        {"enumerated beyond used", {1000, 400, 700, 0}, 0, std::nullopt},
        // An unreadable volume reports 0 capacity; that is no negative space either.
        {"unreadable volume", {0, 0, 700, 0}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const InaccessiblePanelContent content = inaccessibleInfoPanelContent(c.accounting);
        EXPECT_EQ(content.title, QStringLiteral("Inaccessible Space")) << c.what;
        EXPECT_EQ(content.inaccessibleBytes, c.bytes) << c.what;
        EXPECT_EQ(content.size, byteCountText(c.bytes)) << c.what;
        EXPECT_EQ(content.permissionsLine, c.permissions) << c.what;
    }
}

TEST(HiddenItemsPanel, ListsTheFiveLargestAggregatedItemsAndCountsTheRest) {
    // Folder of 1000 MB: hidden children below 20 MB are aggregated, larger ones not.
    constexpr int64_t MB = 1'000'000;
    // Seven hidden files are aggregated: 1 + 5 + 2 + 5 + 3 + 4 + 9 = 29 MB. The 30 MB .big stays
    // out of the count, the sum and the rows.
    auto f = folder("F", {
                             file("visible", 900 * MB),
                             file(".big", 30 * MB, true),
                             file(".a", 1 * MB, true),
                             file(".b", 5 * MB, true),
                             file(".c", 2 * MB, true),
                             file(".d", 5 * MB, true),
                             file(".e", 3 * MB, true),
                             file(".f", 4 * MB, true, CloudStatus::cloudDownloaded),
                             file(".g", 9 * MB, true),
                         });
    const HiddenItemsPanelContent content = hiddenItemsPanelContent(*f);
    EXPECT_EQ(content.title, QStringLiteral("Hidden items"));
    EXPECT_EQ(content.itemCount, 7);
    EXPECT_EQ(content.summary, QStringLiteral("7 hidden items \u00B7 ") + byteCountText(29 * MB));
    // Stops the test here on a wrong size, because the loop below indexes five rows.
    ASSERT_EQ(content.rows.size(), 5u);
    // Largest first; the two 5 MB items keep their child order.
    const char* names[] = {".g", ".b", ".d", ".f", ".e"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(content.rows[i].name, QString::fromLatin1(names[i])) << i;
    EXPECT_EQ(content.rows[0].size, byteCountText(9 * MB));
    // Seven items less five rows leaves .c with 2 MB and .a with 1 MB.
    EXPECT_EQ(content.moreLine, QString(QChar(0x2026)) + QStringLiteral("and 2 more"));
    EXPECT_EQ(content.cloudLine, byteCountText(4 * MB) + QStringLiteral(" of this is cloud-synced storage"));
    EXPECT_EQ(content.footnote,
              QStringLiteral("Mostly configuration and support files. Larger hidden folders "
                             "show as their own dimmed segments."));
}

TEST(HiddenItemsPanel, OneItemIsSingularAndNeedsNoMoreLine) {
    auto f = folder("F", {file("visible", 1000), file(".profile", 10, true)});
    const HiddenItemsPanelContent content = hiddenItemsPanelContent(*f);
    EXPECT_EQ(content.summary, QStringLiteral("1 hidden item \u00B7 ") + byteCountText(10));
    EXPECT_EQ(content.rows.size(), 1u);
    // A single item fits in the rows, so the line is absent rather than reading as zero more.
    EXPECT_FALSE(content.moreLine.has_value());
    EXPECT_FALSE(content.cloudLine.has_value());
}

} // namespace
} // namespace qv
