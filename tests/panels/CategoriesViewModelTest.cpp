#include "panels/CategoriesViewModel.h"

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

// The pointer leads into the model's own list, so it holds until the next refresh, after which the
// category must be looked up anew. It is null when no file fell into the category, so tests assert
// it before use.
const CategoriesViewModel::Summary* summaryOf(const CategoriesViewModel& model, FileCategory category) {
    for (const auto& s : model.summaries())
        if (s.category == category)
            return &s;
    return nullptr;
}

std::vector<int64_t> sizes(const std::vector<FileNodePtr>& nodes) {
    std::vector<int64_t> result;
    for (const auto& n : nodes)
        result.push_back(n->allocatedSize());
    return result;
}

TEST(CategoriesViewModel, PackagesCountAsOneFileAndOtherFoldersAreEntered) {
    // The two pictures count as a single file of 10000 bytes. Visited one by one, they would raise
    // photos from 7 to 10007.
    auto library = folder("Photos Library.photoslibrary", {file("a.jpg", 4000), file("b.jpg", 6000)});
    auto app = folder("Editor.app", {folder("Contents", {file("Editor", 700), file("icon.png", 300)})});
    // The name does not make this folder an archive: its text file goes to documents and its
    // picture to photos.
    auto zipFolder = folder("backup.zip", {file("notes.txt", 5), file("pic.png", 7)});
    auto root = scanRoot("/home/me", {library, app, zipFolder, file("Setup.pkg", 50)});
    CategoriesViewModel model;

    model.refresh(root);

    const auto* other = summaryOf(model, FileCategory::other);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->fileCount, 1) << "the library is one file and its photos are not visited";
    EXPECT_EQ(other->totalBytes, 10000);
    EXPECT_EQ(other->topFiles.front(), library);
    const auto* apps = summaryOf(model, FileCategory::applications);
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->fileCount, 2) << "a bundle and a flat installer";
    EXPECT_EQ(apps->totalBytes, 1050);
    ASSERT_TRUE(summaryOf(model, FileCategory::documents));
    EXPECT_EQ(summaryOf(model, FileCategory::documents)->fileCount, 1)
        << "a folder named backup.zip is entered";
    ASSERT_TRUE(summaryOf(model, FileCategory::photos));
    EXPECT_EQ(summaryOf(model, FileCategory::photos)->totalBytes, 7) << "only the loose picture";
    EXPECT_EQ(summaryOf(model, FileCategory::archives), nullptr) << "the zip folder itself is not counted";
    // 10000 + 1050 + 5 + 7: the bytes of a file are counted once, in one category.
    EXPECT_EQ(model.totalBytes(), 11062);
    EXPECT_EQ(model.summaries().front().category, FileCategory::other) << "largest first";
}

TEST(CategoriesViewModel, TopFilesKeepTheLargest25AndAnEqualSizeDoesNotDisplaceTheSmallest) {
    std::vector<FileNodePtr> documents;
    // The first 25 fill the list, size 26 then pushes out size 1, and late.pdf merely equals
    // doc2.pdf, by then the smallest kept.
    for (int size = 1; size <= 26; ++size)
        documents.push_back(file("doc" + std::to_string(size) + ".pdf", size));
    auto lateTwin = file("late.pdf", 2);
    documents.push_back(lateTwin);
    auto root = scanRoot("/home/me", {folder("Docs", documents)});
    CategoriesViewModel model;

    model.refresh(root);

    const auto* docs = summaryOf(model, FileCategory::documents);
    ASSERT_TRUE(docs);
    // The count takes in the two files that did not stay on the list.
    EXPECT_EQ(docs->fileCount, 27);
    ASSERT_EQ(docs->topFiles.size(), 25u);
    EXPECT_EQ(docs->topFiles.front()->allocatedSize(), 26);
    EXPECT_EQ(docs->topFiles.back()->allocatedSize(), 2);
    EXPECT_EQ(docs->topFiles.back()->name(), "doc2.pdf")
        << "the 27th, as large as the smallest kept, stays out";
    // Documents are the sole category here, so they make up the whole total.
    EXPECT_DOUBLE_EQ(docs->fraction, 1.0);
}

TEST(CategoriesViewModel, EqualSizesKeepTheOrderTheyWereMet) {
    // b.txt is met before a.txt, so sorting by name, or with a sort that is not stable, could swap
    // the two.
    auto root = scanRoot("/home/me", {file("b.txt", 5), file("a.txt", 5), file("c.txt", 9)});
    CategoriesViewModel model;
    model.refresh(root);
    const auto* docs = summaryOf(model, FileCategory::documents);
    ASSERT_TRUE(docs);
    ASSERT_EQ(docs->topFiles.size(), 3u);
    EXPECT_EQ(docs->topFiles[0]->name(), "c.txt");
    EXPECT_EQ(docs->topFiles[1]->name(), "b.txt");
    EXPECT_EQ(docs->topFiles[2]->name(), "a.txt");
}

// With every place taken, a file that wins one must still rank after the kept files of its
// size that were met before it, and the place it takes is that of the lowest-ranked file.
struct FullTopCase {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    // Met after enough large fillers that only the last few places are left for these.
    std::vector<std::pair<std::string, int64_t>> files;
    // The names at the end of the top files, in order.
    std::vector<std::string> tail;
};

class CategoriesTopFilesWhenFull : public testing::TestWithParam<FullTopCase> {};

TEST_P(CategoriesTopFilesWhenFull, EqualSizesStayInTheOrderTheyWereMet) {
    const FullTopCase& c = GetParam();
    std::vector<FileNodePtr> files;
    // Leaves one place fewer than the case has files, so that the last of them has to compete.
    // Four files get 25 - 3 = 22 fillers and three places; three files get 23 fillers and two
    // places.
    const size_t fillers = CategoriesViewModel::kTopFileCount - (c.files.size() - 1);
    // Being larger than the files of the case, the fillers take the front places and are not
    // pushed out.
    for (size_t i = 0; i < fillers; ++i)
        files.push_back(file("filler" + std::to_string(i) + ".txt", 1000));
    for (const auto& [name, size] : c.files)
        files.push_back(file(name, size));
    CategoriesViewModel model;
    model.refresh(scanRoot("/home/me", files));
    const auto* docs = summaryOf(model, FileCategory::documents);
    ASSERT_TRUE(docs);
    ASSERT_EQ(docs->topFiles.size(), CategoriesViewModel::kTopFileCount);
    std::vector<std::string> tail;
    // Starts as far from the end as the tail is long: for a tail of three at index 22, right
    // behind the 22 fillers.
    for (size_t i = docs->topFiles.size() - c.tail.size(); i < docs->topFiles.size(); ++i)
        tail.emplace_back(docs->topFiles[i]->name());
    EXPECT_EQ(tail, c.tail);
}

// In the first case d.txt takes the place of a.txt but ranks behind b.txt, which has the same 10
// bytes and was met earlier. In the second, a.txt and b.txt tie as the smallest, and c.txt pushes
// out b.txt because it was met later.
INSTANTIATE_TEST_SUITE_P(
    Cases, CategoriesTopFilesWhenFull,
    testing::Values(FullTopCase{"ANewcomerComesAfterAnEarlierFileOfItsSize",
                                {{"a.txt", 5}, {"b.txt", 10}, {"c.txt", 20}, {"d.txt", 10}},
                                {"c.txt", "b.txt", "d.txt"}},
                    FullTopCase{"TheSmallestMetLastGivesUpItsPlace",
                                {{"a.txt", 5}, {"b.txt", 5}, {"c.txt", 10}},
                                {"c.txt", "a.txt"}}),
    [](const testing::TestParamInfo<FullTopCase>& info) { return std::string(info.param.name); });

TEST(CategoriesViewModel, CategoriesOfEqualSizeComeInTheCategoriesOrder) {
    // Met in reverse category order, all of one size.
    auto root = scanRoot("/home/me", {file("readme", 10), file("a.log", 10), file("b.zip", 10),
                                      file("c.mp3", 10), file("d.png", 10), file("e.app", 10)});
    CategoriesViewModel model;
    model.refresh(root);
    std::vector<FileCategory> order;
    for (const auto& s : model.summaries())
        order.push_back(s.category);
    // e.app is a plain file and still counts as an application. Videos and documents have no files
    // in this tree, so they have no summary either.
    EXPECT_EQ(order, (std::vector<FileCategory>{FileCategory::applications, FileCategory::photos,
                                                FileCategory::audio, FileCategory::archives,
                                                FileCategory::system, FileCategory::other}));
}

TEST(CategoriesViewModel, TheTotalIsAnnouncedOnlyWhenItChangesAndTheSummariesEveryTime) {
    CategoriesViewModel model;
    QSignalSpy total(&model, &CategoriesViewModel::totalBytesChanged);
    QSignalSpy summaries(&model, &CategoriesViewModel::summariesChanged);
    auto root = scanRoot("/home/me", {file("a.txt", 100)});

    // A null root empties the model. The total is 0 before and after, so it is not announced, but
    // the summaries are.
    model.refresh(nullptr);
    EXPECT_EQ(total.count(), 0) << "already 0";
    EXPECT_EQ(summaries.count(), 1);
    model.refresh(root);
    EXPECT_EQ(total.count(), 1);
    model.refresh(root);
    EXPECT_EQ(total.count(), 1) << "the same total again";
    EXPECT_EQ(summaries.count(), 3);
    // Going from 100 back to 0 is a change, which gives the second signal for the total.
    model.refresh(nullptr);
    EXPECT_EQ(total.count(), 2);
    EXPECT_EQ(model.totalBytes(), 0);
    EXPECT_TRUE(model.summaries().empty());
}

TEST(CategoriesViewModel, SumsSaturateAndSharesStayBetweenZeroAndOne) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const auto expectSharesInRange = [](const CategoriesViewModel& model) {
        for (const auto& s : model.summaries()) {
            EXPECT_GE(s.fraction, 0.0) << rawValue(s.category);
            EXPECT_LE(s.fraction, 1.0) << rawValue(s.category);
        }
    };
    CategoriesViewModel model;

    // kMax + kMax would overflow, so the videos and the overall total stop at kMax, and the 10
    // bytes of c.txt cannot raise the total further. The capped sums no longer add up exactly, so
    // the shares are checked against a range.
    model.refresh(scanRoot("/home/me", {file("a.mov", kMax), file("b.mov", kMax), file("c.txt", 10)}));
    EXPECT_EQ(model.totalBytes(), kMax);
    EXPECT_EQ(summaryOf(model, FileCategory::videos)->totalBytes, kMax);
    expectSharesInRange(model);

    // A damaged file system may report a negative size; no share may leave [0, 1].
    model.refresh(scanRoot("/home/me", {file("c.txt", -50), file("d.png", 100)}));
    // Plain division by this 50 would give documents a share of -1 and photos one of 2, so the
    // shares have to be clamped.
    EXPECT_EQ(model.totalBytes(), 50);
    expectSharesInRange(model);

    // A total of 0 cannot be divided by, so the share has to be 0 and not NaN. The empty folder
    // adds no file and no summary.
    model.refresh(scanRoot("/home/me", {file("zero.txt", 0), folder("restricted", {})}));
    EXPECT_EQ(model.totalBytes(), 0);
    ASSERT_EQ(model.summaries().size(), 1u);
    EXPECT_EQ(model.summaries()[0].fraction, 0.0);
}

TEST(CategoriesViewModel, HiddenFilesAndPlaceholdersCountWithTheirOwnSizes) {
    // Neither being hidden nor being a placeholder leaves a file out: both are counted, the
    // placeholder with its 0 bytes, and both appear among the largest files.
    auto root =
        scanRoot("/home/me", {file(".secret.txt", {.size = 3, .hidden = true}),
                              file("cloud.txt", {.size = 0, .cloud = CloudStatus::cloudPlaceholder})});
    CategoriesViewModel model;
    model.refresh(root);
    ASSERT_TRUE(summaryOf(model, FileCategory::documents));
    EXPECT_EQ(summaryOf(model, FileCategory::documents)->fileCount, 2);
    EXPECT_EQ(sizes(summaryOf(model, FileCategory::documents)->topFiles), (std::vector<int64_t>{3, 0}));
}

// A walk by recursion would exhaust the stack long before the bottom; a walk that asked
// every node for its location would leave a cached path on each.
TEST(CategoriesViewModel, AVeryDeepTreeIsWalkedWithoutRecursionAndWithoutBuildingLocations) {
    auto root = scanRoot("/deep", {test::deepChain(200000, 42)});
    CategoriesViewModel model;
    model.refresh(root);
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    ASSERT_EQ(model.summaries().size(), 1u);
    EXPECT_EQ(model.summaries()[0].fileCount, 1);
    EXPECT_EQ(model.totalBytes(), 42);
    EXPECT_FALSE(test::anyLocationCachedBelow(*root));
}

TEST(CategoriesViewModel, AWalkOnAWorkerKeepsTheFiguresOfItsOwnTreeAndNeverShowsThoseOfAnother) {
    CategoriesViewModel model;
    model.setForegroundBudget(0);
    QSignalSpy updating(&model, &CategoriesViewModel::updatingChanged);
    auto movie = file("movie.mov", 900);
    auto first = scanRoot("/home/me", {movie, file("notes.txt", 100)});
    model.refresh(first);
    EXPECT_TRUE(model.isUpdating());
    EXPECT_TRUE(model.summaries().empty());
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    EXPECT_EQ(model.totalBytes(), 1000);
    EXPECT_EQ(updating.count(), 2);

    // After a cleanup the old figures stay up while the walk runs, then make way.
    TreeMutator::remove(*movie);
    model.refresh(first);
    EXPECT_TRUE(model.isUpdating());
    EXPECT_EQ(model.totalBytes(), 1000);
    ASSERT_NE(summaryOf(model, FileCategory::videos), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    EXPECT_EQ(model.totalBytes(), 100);
    EXPECT_EQ(summaryOf(model, FileCategory::videos), nullptr);

    // Another tree: nothing of the first one stays up meanwhile, and a refresh overtaken by
    // a newer one never publishes.
    auto second = scanRoot("/second", {file("song.mp3", 40)});
    auto third = scanRoot("/third", {file("photo.jpg", 300)});
    model.refresh(second);
    EXPECT_TRUE(model.summaries().empty());
    EXPECT_EQ(model.totalBytes(), 0);
    model.refresh(third);
    ASSERT_TRUE(test::waitFor([&] { return !model.isUpdating(); }));
    test::waitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(model.totalBytes(), 300) << "the second tree's result never came";
    EXPECT_EQ(summaryOf(model, FileCategory::audio), nullptr);
}

} // namespace
} // namespace qv
