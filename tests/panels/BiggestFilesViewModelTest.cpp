/*
 * Builds trees in memory, passes them to the model's refresh with a limit, and compares the
 * resulting entries by name, size and path. With the default budget, small trees are expected to
 * be finished when refresh returns, so those tests read the entries at once. A very deep tree or a
 * budget of zero can leave the walk running after the call, so those tests wait until isUpdating
 * turns false before reading the result. Signal spies count announcements, which shows states that
 * the final entries alone would hide.
 */
#include "panels/BiggestFilesViewModel.h"

#include "PanelTestTree.h"
#include "support/EventLoopWait.h"

#include "model/core/TreeMutator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

using test::file;
using test::folder;
using test::scanRoot;

// Reads each name through the entry's node, so the nodes must still be alive when this is called,
// even if the caller has dropped the tree.
std::vector<std::string> names(const BiggestFilesViewModel& model) {
    std::vector<std::string> result;
    for (const auto& e : model.entries())
        result.emplace_back(e.node->name());
    return result;
}

// Files of the given sizes, met in this order, named f0, f1, …
FileNodePtr rootWithFiles(std::initializer_list<int64_t> fileSizes) {
    std::vector<FileNodePtr> files;
    // The name is built before push_back grows the vector, so the first file is f0 and each number
    // equals the file's index among the root's children.
    for (int64_t size : fileSizes)
        files.push_back(file("f" + std::to_string(files.size()), size));
    return scanRoot("/home/me", files);
}

TEST(BiggestFilesViewModel, KeepsTheLargestFilesLargestFirstWithTiesInTheOrderMet) {
    struct Case {
        // The arrays behind these lists live as long as cases because the elements are initialized
        // in place; a Case built elsewhere and copied in would be left with a dangling list.
        std::initializer_list<int64_t> sizes;
        int64_t limit;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{5, 9, 1, 9, 7}, 3, {"f1", "f3", "f4"}},
        {{4, 4, 4}, 2, {"f0", "f1"}},        // the third as large does not replace either
        {{4, 4, 5}, 2, {"f2", "f0"}},        // a larger one pushes out the later of the ties
        {{3, 1, 2}, 10, {"f0", "f2", "f1"}}, // fewer files than the limit: all of them
        {{7, 7, 7, 7, 7, 7}, 4, {"f0", "f1", "f2", "f3"}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 3, {"f7", "f6", "f5"}},
    };
    for (const Case& c : cases) {
        BiggestFilesViewModel model;
        // The root is a temporary that ends with this statement, so the names read next depend on
        // the nodes being kept alive by the model.
        model.refresh(rootWithFiles(c.sizes), c.limit);
        EXPECT_EQ(names(model), c.expected);
    }
}

TEST(BiggestFilesViewModel, ALimitOfZeroOrLessOrNoRootGivesNoEntries) {
    BiggestFilesViewModel model;
    QSignalSpy changed(&model, &BiggestFilesViewModel::entriesChanged);
    auto root = rootWithFiles({5, 6});
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (int64_t limit : {int64_t(0), int64_t(-1), std::numeric_limits<int64_t>::min()}) {
        model.refresh(root, limit);
        EXPECT_TRUE(model.entries().empty()) << limit;
    }
    model.refresh(root, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(model.entries().size(), 2u) << "a huge limit reserves little and keeps every file";
    model.refresh(nullptr, 200);
    EXPECT_TRUE(model.entries().empty());
    EXPECT_EQ(changed.count(), 5) << "every refresh announces the list";
}

TEST(BiggestFilesViewModel, FilesInsidePackagesCompeteOneByOneAndFoldersNeverAre) {
    // The package's own total of 901 would beat the movie's 500, but its files are ranked
    // separately: 900, then 500, then 1.
    auto app = folder("Huge.app", {folder("Contents", {file("binary", 900), file("small", 1)})});
    auto root = scanRoot("/home/me", {app, file("movie.mov", 500), folder("empty", {})});
    BiggestFilesViewModel model;
    model.refresh(root, 10);
    EXPECT_EQ(names(model), (std::vector<std::string>{"binary", "movie.mov", "small"}));
}

TEST(BiggestFilesViewModel, EntriesCarryThePathBelowTheRootAndTheSizesOfTheRefresh) {
    // Allocated and logical size differ so that a mix-up between the two fields would show. The
    // allocated sizes 30, 20 and 10 also fix the order of the entries indexed below.
    auto pdf = file("a.pdf", {.size = 30});
    pdf->setLogicalSize(25);
    auto odd = file("x", 20);
    auto top = file("top.bin", 10);
    auto root = scanRoot(
        "/home/me", {folder("Documents", {folder("Reports", {pdf})}), folder("caf\xc3\xa9\xff", {odd}), top});
    BiggestFilesViewModel model;
    model.refresh(root, 10);
    ASSERT_EQ(model.entries().size(), 3u);
    const auto& first = model.entries()[0];
    EXPECT_EQ(first.id, pdf->id());
    EXPECT_EQ(first.relativePath, "Documents/Reports");
    EXPECT_EQ(first.allocatedSize, 30);
    EXPECT_EQ(first.logicalSize, 25);
    EXPECT_EQ(model.entries()[1].relativePath, "caf\xc3\xa9\xff") << "raw bytes, never re-encoded";
    EXPECT_EQ(model.entries()[2].relativePath, "");

    // Changes the node after the refresh, to show that the entry holds its own copy of the size.
    pdf->setAllocatedSize(1);
    EXPECT_EQ(model.entries()[0].allocatedSize, 30) << "kept as it was at the refresh";
}

TEST(BiggestFilesViewModel, AVeryDeepTreeIsWalkedWithoutRecursionAndWithoutBuildingLocations) {
    auto root = scanRoot("/deep", {test::deepChain(200000, 42), file("near.bin", 7)});
    BiggestFilesViewModel model;
    model.refresh(root, 5);
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    EXPECT_EQ(names(model), (std::vector<std::string>{"bottom.bin", "near.bin"}));
    // Only the winners' paths are built, from names, not locations.
    EXPECT_FALSE(test::anyLocationCachedBelow(*root));
    // The path joins 200000 folder names, so it has one slash fewer than names, with none at the
    // start or end.
    EXPECT_EQ(std::count(model.entries()[0].relativePath.begin(), model.entries()[0].relativePath.end(), '/'),
              200000 - 1);
}

TEST(BiggestFilesViewModel, AWalkOnAWorkerKeepsTheEntriesOfItsOwnTreeAndNeverShowsThoseOfAnother) {
    BiggestFilesViewModel model;
    // A budget of zero leaves no time for walking inside refresh, so isUpdating is still true when
    // the call returns.
    model.setForegroundBudget(0);
    QSignalSpy updating(&model, &BiggestFilesViewModel::updatingChanged);
    auto first = rootWithFiles({5, 9, 1, 7});
    model.refresh(first, 2);
    EXPECT_TRUE(model.isUpdating());
    EXPECT_TRUE(model.entries().empty());
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    EXPECT_EQ(names(model), (std::vector<std::string>{"f1", "f3"}));
    // One change when the walk starts and one when it ends.
    EXPECT_EQ(updating.count(), 2);

    // After a cleanup the old entries stay up while the walk runs, then make way.
    TreeMutator::remove(*first->children()[1]);
    model.refresh(first, 2);
    EXPECT_TRUE(model.isUpdating());
    // f1 has already left the tree, yet its name can still be read through the old entry.
    EXPECT_EQ(names(model), (std::vector<std::string>{"f1", "f3"}));
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    // With the 9 gone, the sizes left are 5, 1 and 7, so f3 leads and f0 moves up.
    EXPECT_EQ(names(model), (std::vector<std::string>{"f3", "f0"}));

    // Another tree: nothing of the first one stays up meanwhile, and a refresh overtaken by
    // a newer one never publishes.
    auto second = rootWithFiles({40, 30});
    auto third = rootWithFiles({300, 200, 100});
    // Created only now, so the count below leaves out the refreshes of the first tree.
    QSignalSpy changed(&model, &BiggestFilesViewModel::entriesChanged);
    model.refresh(second, 2);
    EXPECT_TRUE(model.entries().empty());
    model.refresh(third, 2);
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    EXPECT_EQ(model.entries().front().allocatedSize, 300);
    // The condition is never true, so this waits out the full 50 ms, giving a late result from the
    // second tree the chance to arrive.
    test::waitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(model.entries().front().allocatedSize, 300) << "the second tree's result never came";
    EXPECT_EQ(changed.count(), 3) << "emptied for the second tree and the third, then the result";
}

} // namespace
} // namespace qv
