// What the sheets, the bar and the banner say, and how bytes are counted for them.

#include "AppTestSupport.h"

#include "app/CleanupTexts.h"
#include "app/CleanupTotals.h"
#include "items/SizeText.h"
#include "model/CleanupListStore.h"
#include "model/core/TreeMutator.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ItemShape;
using test::TestTree;

// The whole text expected when each item given shares its data and owns no bytes. It carries no
// figure, since the total would be zero. One item that does not share, even an empty file, is
// enough to get the "up to" text instead.
const QString kSharedOnly = QStringLiteral("None of these items free space on their own. Each one holds the "
                                           "same data as another copy on this disk, so "
                                           "the space only comes back once every copy is gone.");

// Expected as soon as one item shares its data but the list does not consist solely of shared
// items without bytes. The figure goes through byteCountText, so the cases using this helper check
// the sum and the wording, not how a number is formatted.
QString partlyShared(int64_t bytes) {
    return QStringLiteral("This will reclaim up to ") + byteCountText(bytes) +
           QStringLiteral(
               ". Some of these items hold the same data as another copy on this disk; that part of "
               "the space only comes back if you delete every copy.");
}

QString plain(int64_t bytes) {
    return QStringLiteral("This will reclaim ") + byteCountText(bytes) + QStringLiteral(" of disk space.");
}

// The fixture's one tree holds every kind of item the texts tell apart. "clone" and "clone2" share
// their data and own no bytes, "bigLink" shares but still owns its 7,000, and the two empty files
// own nothing without sharing. "dir" has no size of its own here: it gets 4,000,000 + 1,000 =
// 4,001,000 from the files below it.
class CleanupTexts : public ::testing::Test {
protected:
    TestTree tree{"/t",
                  {{.path = "one", .size = 1'000'000},
                   {.path = "three", .size = 3'000'000},
                   {.path = "two", .size = 2'000'000},
                   {.path = "clone", .size = 2'000'000, .allocated = 0, .sharesStorage = true},
                   {.path = "clone2", .size = 5'000, .allocated = 0, .sharesStorage = true},
                   {.path = "bigLink", .size = 7'000, .sharesStorage = true},
                   {.path = "empty", .size = 0},
                   {.path = "empty2", .size = 0},
                   {.path = "dir/inner", .size = 4'000'000},
                   {.path = "dir/deeper/leaf", .size = 1'000}}};

    // Keeps the order and the repeats of the given paths, which the outermostNodes test relies on
    // both for its input and for its expected result.
    std::vector<FileNodePtr> nodes(const std::vector<std::string>& paths) {
        std::vector<FileNodePtr> result;
        for (const std::string& p : paths)
            result.push_back(tree[p]);
        return result;
    }
};

TEST_F(CleanupTexts, TheReclaimMessageAccountsForSharedDataAndCountsNestedItemsOnce) {
    struct Case {
        std::vector<std::string> items;
        QString expected;
    };
    // The figure is the sum of allocated bytes, not of file sizes: "two" and "clone" are 2,000,000
    // long each, but the clone owns 0, so the text says 2,000,000.
    const Case cases[] = {
        {{"one", "three"}, plain(4'000'000)},
        {{"two", "clone"}, partlyShared(2'000'000)},
        {{"clone", "clone2"}, kSharedOnly},
        // Nothing comes back from empty files either, but not because of shared data.
        {{"empty", "empty2"}, plain(0)},
        {{"empty", "clone"}, partlyShared(0)},
        // A shared node that still owns bytes counts them.
        {{"bigLink"}, partlyShared(7'000)},
        // The file inside the folder is part of the folder's bytes already.
        {{"dir", "dir/inner", "dir/deeper/leaf"}, plain(4'001'000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reclaimMessage(nodes(c.items)), c.expected) << c.items.front();
}

TEST_F(CleanupTexts, SheetTitlesRowLabelsAndTheTransferLine) {
    EXPECT_EQ(trashSheetTitle(1), QStringLiteral("Move 1 item to Trash?"));
    EXPECT_EQ(trashSheetTitle(2), QStringLiteral("Move 2 items to Trash?"));
    EXPECT_EQ(moveSheetTitle(12345), QStringLiteral("Move 12345 items to a new location?"));
    // The two sheets label the same item differently. Trashing the clone frees nothing, so its
    // label is words instead of a zero, while moving it has to copy all 2,000,000 bytes.
    EXPECT_EQ(trashSizeLabel(*tree["clone"]), QStringLiteral("no extra space"));
    EXPECT_EQ(trashSizeLabel(*tree["bigLink"]), byteCountText(7'000));
    EXPECT_EQ(moveSizeLabel(*tree["clone"]), byteCountText(2'000'000)) << "a move carries the full data";
    // Full sizes, with nested items once: 2,000,000 for the clone plus 4,001,000 for "dir" is
    // 6,001,000. "dir/inner" adds nothing because "dir" already contains it.
    EXPECT_EQ(transferMessage(nodes({"clone", "dir", "dir/inner"})),
              byteCountText(6'001'000) + QStringLiteral(" of data will be transferred."));
    EXPECT_EQ(cleanupStatusText(0), QStringLiteral("No items in cleanup list"));
    EXPECT_EQ(cleanupStatusText(1), QStringLiteral("1 item selected"));
    EXPECT_EQ(cleanupStatusText(2), QStringLiteral("2 items selected"));
    // The expected text is spelled out here, which pins the decimal units: 1,200,000,000 bytes are
    // 1.2 GB.
    EXPECT_EQ(reclaimedBannerText(1'200'000'000),
              QStringLiteral("Reclaimed 1.2 GB. If Quorvane earned its keep, you can buy me a coffee."));
}

TEST_F(CleanupTexts, OutermostNodesDropItemsInsideOthersAndRepeats) {
    // The leaf comes before the folder that contains it, so the result must not depend on seeing a
    // parent first. What remains keeps its given order, and the repeated "one" stays at its first
    // place.
    const std::vector<FileNodePtr> given = nodes({"dir/deeper/leaf", "one", "dir", "one", "dir/inner"});
    EXPECT_EQ(outermostNodes(given), nodes({"one", "dir"}));
    // An item cut out of the tree is on its own.
    TreeMutator::remove(*tree["dir/deeper"]);
    EXPECT_EQ(outermostNodes(nodes({"dir", "dir/deeper/leaf"})), nodes({"dir", "dir/deeper/leaf"}))
        << "the removed folder no longer holds its leaf for the tree";
}

TEST_F(CleanupTexts, TheBarTotalsCountAFolderAndItsContentsOnce) {
    TestTree cloud("/c",
                   {{.path = "docs/a", .size = 3'000, .cloud = CloudStatus::cloudDownloaded},
                    {.path = "docs/b", .size = 2'000},
                    {.path = "ph", .size = 4'000, .allocated = 0, .cloud = CloudStatus::cloudPlaceholder}});
    CleanupListStore store;
    store.add(cloud["docs"]);
    store.add(cloud["docs/a"]);
    store.add(cloud["docs/b"]);
    store.add(cloud["ph"]);
    // All four entries count as items, but "docs" covers its two files and the placeholder cannot
    // go to the Trash, which leaves one trashable item of 3,000 + 2,000 bytes. Only "docs/a" is a
    // downloaded cloud file, hence 3,000. The logical total does include the placeholder: 5,000 +
    // 4,000 = 9,000.
    const CleanupTotals totals = CleanupTotals::of(store);
    EXPECT_EQ(totals.itemCount, 4u);
    EXPECT_EQ(totals.trashableCount, 1u);
    EXPECT_EQ(totals.trashableAllocatedSize, 5'000);
    EXPECT_EQ(totals.downloadedAllocatedSize, 3'000);
    EXPECT_EQ(totals.totalLogicalSize, 9'000);
}

} // namespace
} // namespace qv
