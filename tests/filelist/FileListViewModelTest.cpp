/*
 * Checks how the folder list model splits a folder's children into rows, smaller objects and
 * grouped hidden items, and how it orders them. The tests build a folder from node shapes, set a
 * sort order, call update with the folder and its options, and compare the names in the three
 * lists. Sorting is checked against fixed lists and, for thousands of rows, against a plain stable
 * sort written here. Further tests cover the order of the signals and a rebuild after the tree has
 * changed.
 */
#include "items/ItemFixtures.h"

#include "filelist/FileListViewModel.h"
#include "filelist/NameCollator.h"
#include "items/RowPresentation.h"

#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qv {
namespace {

using test::makeFolder;
using test::namesOf;
using Names = std::vector<std::string>;

// From this size on a hidden child keeps its own row or falls under the threshold, whatever its
// share of the folder.
constexpr int64_t kGiB = 1073741824;

struct GroupingCase {
    const char* what;
    std::vector<test::NodeShape> children;
    // Set apart from the sum of the children, so a case can choose the share a child has: 200
    // bytes in a folder of 10000 are 2 %.
    std::optional<int64_t> folderSize;
    // A fraction of the folder size: 0.01 of 1000 puts children under 10 bytes among the smaller
    // objects.
    double threshold;
    bool groupHidden;
    Names display; // in child order: the tests sort by nothing
    Names smaller;
    Names hidden;
};

class GroupingTest : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(GroupingTest, EachChildLandsInExactlyOneList) {
    const GroupingCase& c = GetParam();
    FileNodePtr folder = makeFolder(c.children, c.folderSize);
    FileListViewModel model;
    // A new model sorts by an order of its own, so that order is emptied first to make the child
    // order show in the lists.
    model.setSortOrder({});
    model.update(folder, c.threshold, c.groupHidden, false);
    EXPECT_EQ(namesOf(model.displayRows()), c.display) << c.what;
    EXPECT_EQ(namesOf(model.smallerNodes()), c.smaller) << c.what;
    EXPECT_EQ(namesOf(model.hiddenNodes()), c.hidden) << c.what;
    // The sizes add up to the number of children only if none is dropped and none is listed twice.
    EXPECT_EQ(model.displayRows().size() + model.smallerNodes().size() + model.hiddenNodes().size(),
              c.children.size());
}

// Two limits decide about a hidden child. In the first case 2 % of 1000 GiB is 20 GiB, so both
// children are far below the share and the GiB limit alone separates them. In the second the limit
// is 2 % of 10000 = 200, which 199 misses by one byte. The hidden child of 30 in a folder of 1000
// has 3 %, too much to be grouped, but it is under the threshold of 50 and so becomes a smaller
// object.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, GroupingTest,
    ::testing::Values(GroupingCase{"one byte under a GiB is grouped, a GiB is not",
                                   {{.name = ".under", .allocatedSize = kGiB - 1, .isHidden = true},
                                    {.name = ".gib", .allocatedSize = kGiB, .isHidden = true}},
                                   1000 * kGiB,
                                   0,
                                   true,
                                   {".gib"},
                                   {},
                                   {".under"}},
                      GroupingCase{"exactly 2 % stays a row, just under is grouped",
                                   {{.name = ".two", .allocatedSize = 200, .isHidden = true},
                                    {.name = ".under", .allocatedSize = 199, .isHidden = true}},
                                   10000,
                                   0,
                                   true,
                                   {".two"},
                                   {},
                                   {".under"}},
                      GroupingCase{"a folder of size 0 groups every small hidden child",
                                   {{.name = ".a", .allocatedSize = 5000, .isHidden = true}, {.name = "b"}},
                                   0,
                                   0,
                                   true,
                                   {"b"},
                                   {},
                                   {".a"}},
                      GroupingCase{"grouping off treats hidden children like others",
                                   {{.name = ".a", .allocatedSize = 1, .isHidden = true},
                                    {.name = "b", .allocatedSize = 99}},
                                   100,
                                   0.05,
                                   false,
                                   {"b"},
                                   {".a"},
                                   {}},
                      GroupingCase{"a child equal to the threshold stays a row",
                                   {{.name = "equal", .allocatedSize = 10},
                                    {.name = "under", .allocatedSize = 9},
                                    {.name = "big", .allocatedSize = 981}},
                                   1000,
                                   0.01,
                                   true,
                                   {"equal", "big"},
                                   {"under"},
                                   {}},
                      GroupingCase{
                          "threshold 0 folds nothing into smaller objects",
                          {{.name = "zero", .allocatedSize = 0}, {.name = "one", .allocatedSize = 1}},
                          1,
                          0,
                          true,
                          {"zero", "one"},
                          {},
                          {}},
                      GroupingCase{"a hidden child too big to group can still be smaller",
                                   {{.name = ".big", .allocatedSize = 30, .isHidden = true},
                                    {.name = "rest", .allocatedSize = 970}},
                                   1000,
                                   0.05,
                                   true,
                                   {"rest"},
                                   {".big"},
                                   {}},
                      GroupingCase{"lists keep the child order",
                                   {{.name = "s2", .allocatedSize = 2},
                                    {.name = ".h1", .allocatedSize = 1, .isHidden = true},
                                    {.name = "s1", .allocatedSize = 1},
                                    {.name = "big", .allocatedSize = 996},
                                    {.name = ".h0", .allocatedSize = 0, .isHidden = true}},
                                   1000,
                                   0.01,
                                   true,
                                   {"big"},
                                   {"s2", "s1"},
                                   {".h1", ".h0"}}));

TEST(FileListViewModelTest, NoFolderEmptiesEveryList) {
    FileListViewModel model;
    model.update(nullptr, 0.01, true, true);
    EXPECT_TRUE(model.displayRows().empty());
    FileNodePtr folder = makeFolder({{.name = "a", .allocatedSize = 1}});
    model.update(folder, 0, true, true);
    EXPECT_EQ(model.displayRows().size(), 1u);
    // An update without a folder has to clear what the previous one left, not just leave a new
    // model empty.
    model.update(nullptr, 0, true, true);
    EXPECT_TRUE(model.displayRows().empty());
    EXPECT_TRUE(model.smallerNodes().empty());
    EXPECT_TRUE(model.hiddenNodes().empty());
}

class FileListSortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shapes hold ties on purpose: file2.txt and FILE2.txt have the same size, kind and
        // collated name, and differ only in their dates. One of them has no date at all.
        folder = makeFolder({
            {.name = "file10.txt", .allocatedSize = 10, .modificationDate = 300},
            {.name = "Beta", .allocatedSize = 50, .isDirectory = true, .modificationDate = 100},
            {.name = "file2.txt", .allocatedSize = 30},
            {.name = "alpha.PNG", .allocatedSize = 20, .modificationDate = 200},
            {.name = "FILE2.txt", .allocatedSize = 30, .modificationDate = 50},
            {.name = "archive", .allocatedSize = 40, .isDirectory = true, .modificationDate = 400},
        });
    }
    // Each call uses a new model, so no result depends on an earlier sort. Threshold 0 and the
    // lack of hidden children keep all six entries among the rows.
    Names sorted(FileListSortKey key, bool reverse, bool foldersFirst) {
        FileListViewModel model;
        model.setSortOrder({{key, reverse}});
        model.update(folder, 0, true, foldersFirst);
        return namesOf(model.displayRows());
    }
    FileNodePtr folder;
};

TEST_F(FileListSortTest, KeyOrderAndFoldersFirst) {
    struct Case {
        FileListSortKey key;
        bool reverse;
        bool foldersFirst;
        Names expected;
    };
    using K = FileListSortKey;
    // Reversing turns the comparison round, not the finished list: file2.txt stays ahead of
    // FILE2.txt in both directions because they tie and keep their child order. Folders stay in
    // front under either direction when they come first; the direction applies within each part.
    const std::vector<Case> cases = {
        // Numeric and case-insensitive; names that collate equal keep the child order.
        {K::name, false, false, {"alpha.PNG", "archive", "Beta", "file2.txt", "FILE2.txt", "file10.txt"}},
        {K::name, true, false, {"file10.txt", "file2.txt", "FILE2.txt", "Beta", "archive", "alpha.PNG"}},
        {K::name, false, true, {"archive", "Beta", "alpha.PNG", "file2.txt", "FILE2.txt", "file10.txt"}},
        {K::allocatedSize,
         true,
         false,
         {"Beta", "archive", "file2.txt", "FILE2.txt", "alpha.PNG", "file10.txt"}},
        {K::allocatedSize,
         true,
         true,
         {"Beta", "archive", "file2.txt", "FILE2.txt", "alpha.PNG", "file10.txt"}},
        {K::allocatedSize,
         false,
         true,
         {"archive", "Beta", "file10.txt", "alpha.PNG", "file2.txt", "FILE2.txt"}},
        // A missing date sorts as the first instant of 1970.
        {K::modificationSortKey,
         false,
         false,
         {"file2.txt", "FILE2.txt", "Beta", "alpha.PNG", "file10.txt", "archive"}},
        {K::modificationSortKey,
         true,
         true,
         {"archive", "Beta", "file10.txt", "alpha.PNG", "FILE2.txt", "file2.txt"}},
        // Kinds: "Folder", "PNG", "TXT"; equal kinds keep the child order.
        {K::kindLabel,
         false,
         false,
         {"Beta", "archive", "alpha.PNG", "file10.txt", "file2.txt", "FILE2.txt"}},
        {K::kindLabel, true, false, {"file10.txt", "file2.txt", "FILE2.txt", "alpha.PNG", "Beta", "archive"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.key, c.reverse, c.foldersFirst), c.expected)
            << int(c.key) << " reverse " << c.reverse << " folders first " << c.foldersFirst;
}

TEST_F(FileListSortTest, LaterComparatorsBreakTiesAndAnEmptyOrderKeepsChildOrder) {
    FileListViewModel model;
    // Sizes decide first: 10, 20, then the two files of 30. Their names tie under the second
    // comparator as well, so file2.txt stays first as in the child order.
    model.setSortOrder({{FileListSortKey::allocatedSize, false}, {FileListSortKey::name, true}});
    model.update(folder, 0, true, false);
    EXPECT_EQ(namesOf(model.displayRows()),
              (Names{"file10.txt", "alpha.PNG", "file2.txt", "FILE2.txt", "archive", "Beta"}));
    // A new order takes effect on the folder already set, without another call of update.
    model.setSortOrder({});
    EXPECT_EQ(namesOf(model.displayRows()),
              (Names{"file10.txt", "Beta", "file2.txt", "alpha.PNG", "FILE2.txt", "archive"}));
}

// Thousands of rows take the radix path: keys with many ties, names that collate alike,
// undated rows, negative zero among the dates, every key forward and reverse, several
// comparators, folders first on and off. The order must be the one a stable sort by the
// comparators gives.
TEST(FileListSortAtScaleTest, ThousandsOfRowsSortAsAStableSortByTheComparatorsWould) {
    // The fixed seed makes the generator produce the same sequence of numbers on each run.
    std::mt19937 random(7);
    const char* stems[] = {"file", "FILE", "File ", "report", "Ärger", "zeta"};
    const char* extensions[] = {".txt", ".TXT", ".png", "", ".tar.gz"};
    // 0.0 and -0.0 are equal as numbers but differ in their sign bit, so a key made from the bits
    // must not tell them apart. The quarter second needs the fraction to count, and -100 must sort
    // before 0.
    const double dates[] = {0.0, -0.0, 1.5e9, 1.5e9 + 0.25, -100.0};
    std::vector<test::NodeShape> shapes;
    for (int i = 0; i < 6000; ++i) {
        test::NodeShape shape;
        shape.name =
            std::string(stems[random() % 6]) + std::to_string(random() % 40) + extensions[random() % 5];
        shape.isDirectory = random() % 7 == 0;
        // There are 25 multiples of 4096 for 6000 rows, hence many ties. About one row in fifty
        // loses 8192 more, which turns multiples 0 and 1 into -8192 and -4096.
        shape.allocatedSize = int64_t(random() % 25) * 4096 - (random() % 50 == 0 ? 8192 : 0);
        // About a quarter of the rows get no date and must tie with those dated 0.0 or -0.0.
        if (random() % 4 != 0)
            shape.modificationDate = dates[random() % 5];
        shapes.push_back(shape);
    }
    FileNodePtr folder = makeFolder(shapes);
    // Both the model and the reference sort start from this same child order, which is what
    // decides the remaining ties.
    const std::vector<FileNodePtr> children(folder->children().begin(), folder->children().end());

    using K = FileListSortKey;
    using Order = std::vector<FileListSortComparator>;
    // In the order that names the kind twice, the second mention can never decide, since rows that
    // reach it are of equal kind. The empty order leaves rows as they are, apart from the folders
    // moving ahead.
    const std::vector<Order> orders = {
        {{K::allocatedSize, true}},
        {{K::allocatedSize, false}},
        {{K::name, false}},
        {{K::name, true}, {K::allocatedSize, true}},
        {{K::modificationSortKey, false}, {K::kindLabel, true}, {K::name, false}},
        {{K::modificationSortKey, true}},
        {{K::kindLabel, false}, {K::allocatedSize, false}, {K::kindLabel, true}},
        {},
    };
    const NameCollator collator;
    // Compares two nodes by one key in the plainest way: negative, zero or positive. The model's
    // faster sort has to agree with it.
    const auto compareBy = [&](const FileListSortComparator& c, const FileNode& a, const FileNode& b) {
        int result = 0;
        switch (c.key) {
        case K::name:
            result = collator.compare(displayName(a), displayName(b));
            break;
        case K::kindLabel:
            result = collator.compare(QString::fromStdString(a.kindLabel()),
                                      QString::fromStdString(b.kindLabel()));
            break;
        case K::modificationSortKey:
            // The second comparison yields 1 or 0 as an int, so the whole expression gives -1, 1
            // or 0.
            result = modificationSortKey(a) < modificationSortKey(b)
                         ? -1
                         : modificationSortKey(b) < modificationSortKey(a);
            break;
        case K::allocatedSize:
            result = a.allocatedSize() < b.allocatedSize() ? -1 : b.allocatedSize() < a.allocatedSize();
            break;
        }
        // Negating leaves 0 at 0, so rows that tie forward also tie in reverse and keep their
        // child order.
        return c.isReverse ? -result : result;
    };
    for (const Order& order : orders) {
        for (bool foldersFirst : {false, true}) {
            std::vector<FileNodePtr> expected = children;
            // Without folders first the split stays at the beginning: the first sort below gets an
            // empty range and the second one all rows. With folders first the partition keeps the
            // child order on both sides, and each side is sorted by itself.
            auto split = expected.begin();
            if (foldersFirst)
                split = std::stable_partition(expected.begin(), expected.end(),
                                              [](const FileNodePtr& n) { return n->isDirectory(); });
            const auto less = [&](const FileNodePtr& a, const FileNodePtr& b) {
                // The first comparator that finds a difference decides. If none does, neither row
                // is less than the other and the stable sort leaves them in place.
                for (const FileListSortComparator& c : order)
                    if (const int result = compareBy(c, *a, *b))
                        return result < 0;
                return false;
            };
            std::stable_sort(expected.begin(), split, less);
            std::stable_sort(split, expected.end(), less);

            // Every child, negative sizes of a damaged file system included.
            FileListViewModel model;
            model.setSortOrder(order);
            // Calls the sort directly, without the grouping that update does. Comparing inside
            // EXPECT_TRUE keeps a failure to one short message instead of a dump of thousands of
            // pointers.
            EXPECT_TRUE(model.sortRows(children, foldersFirst) == expected)
                << "order of " << order.size() << " comparator(s), first key "
                << (order.empty() ? -1 : int(order.front().key)) << ", folders first " << foldersFirst;
            // Sorting the same rows again on the same model must give the same result when name
            // ranks from the first call are at hand.
            EXPECT_TRUE(model.sortRows(children, foldersFirst) == expected) << "again, with the names ranked";
        }
    }
}

TEST(FileListCollatorTest, DigitsCompareByValueUnderTheCLocaleToo) {
    // Holds the current default locale, because the next line changes it for the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    FileListViewModel model;
    model.setSortOrder({{FileListSortKey::name, false}});
    FileNodePtr folder = makeFolder({{.name = "file10"}, {.name = "File2"}, {.name = "file1"}});
    model.update(folder, 0, true, false);
    // Plain character order would put file10 before file2 and the capital F before both; here the
    // numbers 1, 2, 10 decide and case does not.
    EXPECT_EQ(namesOf(model.displayRows()), (Names{"file1", "File2", "file10"}));
    // Later tests in the process rely on this reset. The check above does not end the test when it
    // fails, so the line is still reached; an ASSERT there would skip it.
    QLocale::setDefault(saved);
}

TEST(FileListViewModelTest, SortOrderNotifiesOnlyWhenItChangesAndAroundTheRebuild) {
    FileNodePtr folder = makeFolder({{.name = "a", .allocatedSize = 1}, {.name = "b", .allocatedSize = 2}});
    FileListViewModel model;
    model.update(folder, 0, true, true);
    // The initial order puts the bigger child first: b with 2 bytes, then a with 1.
    EXPECT_EQ(namesOf(model.displayRows()), (Names{"b", "a"}));
    std::vector<std::string> events;
    QObject::connect(&model, &FileListViewModel::sortOrderAboutToChange, [&] { events.push_back("will"); });
    QObject::connect(&model, &FileListViewModel::sortOrderChanged, [&] { events.push_back("did"); });
    QObject::connect(&model, &FileListViewModel::displayRowsChanged, [&] { events.push_back("display"); });
    QObject::connect(&model, &FileListViewModel::smallerNodesChanged, [&] { events.push_back("smaller"); });
    QObject::connect(&model, &FileListViewModel::hiddenNodesChanged, [&] { events.push_back("hidden"); });
    model.setSortOrder(FileListViewModel::initialSortOrder());
    // Setting the order already in force still rebuilds the three lists, but the two signals about
    // the sort order stay out.
    EXPECT_EQ(events, (std::vector<std::string>{"display", "smaller", "hidden"}));
    events.clear();
    model.setSortOrder({{FileListSortKey::name, false}});
    // The first signal comes while the old rows are still there and the last once the new lists
    // stand, so a listener can save state before the change and restore it after.
    EXPECT_EQ(events, (std::vector<std::string>{"will", "display", "smaller", "hidden", "did"}));
    EXPECT_EQ(namesOf(model.displayRows()), (Names{"a", "b"}));
    events.clear();
    model.rebuild();
    model.rebuild();
    // Each rebuild reports all three lists even if nothing changed, hence 2 * 3 = 6.
    EXPECT_EQ(events.size(), 6u);
}

TEST(FileListViewModelTest, RebuildSeesTheTreeAsItIsNow) {
    FileNodePtr folder = makeFolder({{.name = "a", .allocatedSize = 1}, {.name = "b", .allocatedSize = 2}});
    FileListViewModel model;
    model.update(folder, 0, true, true);
    // Takes a share in the node before it leaves, so the raw pointer passed to removeChild stays
    // valid during the call.
    FileNodePtr b = folder->children()[1];
    folder->removeChild(b.get());
    // No folder is passed again: the model remembers the one from update and reads its children
    // anew.
    model.rebuild();
    EXPECT_EQ(namesOf(model.displayRows()), (Names{"a"}));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Names are ranked in a table indexed by node id when a folder's ids lie close together, as
// they do after a scan, and in a map when they are scattered: both must order alike.
TEST(FileListRankTableTest, ScatteredNodeIdsSortByNameAlike) {
    std::vector<FileNodePtr> children;
    for (const char* name : {"b10", "a", "B2", "c"}) {
        children.push_back(test::makeNode({.name = name, .allocatedSize = 1}));
        // The discarded nodes are there to use up ids: 3000 after each child put at least 9000
        // nodes between the first and the last one.
        for (int i = 0; i < 3000; ++i)
            (void)test::makeNode({.name = "gap"});
    }
    // The folder is assembled by hand because its children must be created one at a time, with the
    // gaps between them.
    FileNodePtr folder = FileNode::create({.name = "f", .isDirectory = true, .cachedUrl = "/f"});
    folder->adoptChildren(std::move(children));
    FileListViewModel model;
    model.setSortOrder({{FileListSortKey::name, false}});
    model.update(folder, 0, true, false);
    EXPECT_EQ(test::namesOf(model.displayRows()), (std::vector<std::string>{"a", "B2", "b10", "c"}));
    // Sorting the same folder again in reverse has to work from the same scattered ids. No two of
    // the names tie, so the result is the exact mirror of the first.
    model.setSortOrder({{FileListSortKey::name, true}});
    EXPECT_EQ(test::namesOf(model.displayRows()), (std::vector<std::string>{"c", "b10", "B2", "a"}));
}

} // namespace
} // namespace qv
