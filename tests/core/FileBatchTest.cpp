// The worker of the cleanup operations: plain paths in, one item after another on a thread
// of its own, outcomes and progress out, a Cancel that stops between items and inside one,
// and an item read back from disk where a tree wants to take it in.

#include "model/core/FileBatch.h"
#include "model/core/ItemReader.h"
#include "model/core/TreeMutator.h"
#include "model/core/TreePathIndex.h"
#include "support/FakeFileOperations.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace qv {
namespace {

using test::FakeFileOperations;

// Collects every take, as the window does when woken.
struct Owner {
    // Guards wakes, which the batch's callback raises and the test reads from its own thread.
    std::mutex mutex;
    int wakes = 0;
    void wake() {
        std::lock_guard lock(mutex);
        ++wakes;
    }
};

// Polls take() until a take says the batch is finished, and appends outcomes in the order they
// were handed over. After ten seconds it gives up and returns what it has, leaving last untouched,
// so a stuck batch shows up in the caller's size check instead of an endless loop.
std::vector<FileBatch::Outcome> takeAll(FileBatch& batch, FileBatch::Taken* last = nullptr) {
    std::vector<FileBatch::Outcome> all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        FileBatch::Taken taken = batch.take();
        for (FileBatch::Outcome& o : taken.outcomes)
            all.push_back(std::move(o));
        if (taken.finished) {
            // The outcomes in taken were moved from in the loop above, so last is useful only for
            // the other fields, such as the capacities.
            if (last)
                *last = std::move(taken);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return all;
}

// Until a held call waits in the layer; the test's own thread does not run an event loop.
bool waitUntilHeld(const FakeFileOperations& files) {
    // Polls holding() and returns false after five seconds, so callers wrap it in ASSERT_TRUE.
    // Without this wait a test could look at progress or cancel before the worker has reached the
    // held item.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (files.holding().empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The destination is the path put behind "/dest", so "/b" goes to "/dest/b". At the default of 100
// bytes each, three items make a batch of 300 bytes.
std::vector<FileBatch::Item> items(std::initializer_list<const char*> paths, int64_t bytes = 100) {
    std::vector<FileBatch::Item> result;
    for (const char* path : paths)
        result.push_back({.path = path, .destination = std::string("/dest") + path, .bytes = bytes});
    return result;
}

// A failure in the middle must not end the batch: "/b" fails, yet "/c" still runs and all three
// indexes come back in order.
TEST(FileBatch, DoesEachItemInOrderOnOneThreadOfItsOwnAndReportsEach) {
    FakeFileOperations files;
    files.failing.insert("/b");
    // The layer reports only 40 of the 100 bytes of "/c", so the final 300 shows that an item
    // counts at its full size once it is over, whatever was last reported.
    files.progress["/c"] = {40, 1};
    Owner owner;
    FileBatch batch(FileBatch::Kind::move, items({"/a", "/b", "/c"}), files, [&] { owner.wake(); });
    batch.start();
    FileBatch::Taken end;
    const std::vector<FileBatch::Outcome> outcomes = takeAll(batch, &end);
    ASSERT_EQ(outcomes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(outcomes[i].index, i);
    EXPECT_TRUE(outcomes[0].result.succeeded());
    EXPECT_EQ(outcomes[1].result.outcome, FileOperationResult::Outcome::failed);
    EXPECT_EQ(outcomes[1].result.message, files.failureMessage);
    EXPECT_FALSE(outcomes[0].landed) << "no tree asked for it";
    // take() can report the end while the worker's thread is still winding down. After wait() the
    // list of calls no longer grows and can be read directly.
    batch.wait();
    ASSERT_EQ(files.calls.size(), 3u);
    EXPECT_NE(files.calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(files.calls[2].thread, files.calls[0].thread);
    EXPECT_EQ(files.calls[1].destination, "/dest/b");
    EXPECT_EQ(batch.progress().itemsDone, 3u);
    // The failed "/b" counts as done too: 3 items of 100 bytes give 300, the same as totalBytes(),
    // so a progress bar reaches its end despite a failure.
    EXPECT_EQ(batch.progress().bytesDone, 300);
    EXPECT_EQ(batch.totalBytes(), 300);
    std::lock_guard lock(owner.mutex);
    EXPECT_GE(owner.wakes, 1);
    // The upper bound leaves room for one wake per item and one for the end, 3 + 1 = 4. Fewer are
    // fine, since how many outcomes pile up between takes depends on timing.
    EXPECT_LE(owner.wakes, 4) << "one wake for what piles up between takes";
}

TEST(FileBatch, ProgressCountsTheItemInTheWorksWithinItsOwnSize) {
    FakeFileOperations files;
    // Holding the second item freezes the batch at a known point, which makes the progress in the
    // middle exact and not a matter of timing.
    files.holdAt("/b");
    files.progress["/b"] = {70, 2};
    FileBatch batch(FileBatch::Kind::copy, items({"/a", "/b"}), files, {});
    batch.start();
    ASSERT_TRUE(waitUntilHeld(files));
    EXPECT_EQ(batch.progress().itemsDone, 1u);
    // 100 bytes for the finished "/a" plus the 70 reported so far for "/b". Once the hold is
    // released and the item is over, "/b" counts its full 100 and the sum becomes 200.
    EXPECT_EQ(batch.progress().bytesDone, 170);
    files.release();
    batch.wait();
    EXPECT_EQ(batch.progress().bytesDone, 200);
}

TEST(FileBatch, CancelStopsInsideTheCurrentItemAndStartsNoOther) {
    FakeFileOperations files;
    files.holdAt("/b");
    FileBatch batch(FileBatch::Kind::trash, items({"/a", "/b", "/c"}), files, {});
    batch.start();
    ASSERT_TRUE(waitUntilHeld(files));
    // The test never calls release(), so the cancel itself has to bring the held call back. If it
    // were only looked at between items, the batch would stay stuck in "/b".
    batch.cancel();
    EXPECT_TRUE(batch.isCancelRequested());
    const std::vector<FileBatch::Outcome> outcomes = takeAll(batch);
    // The interrupted item still gets an outcome, but "/c" gets none: the list of outcomes can be
    // shorter than the list of items after a cancel.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].result.succeeded());
    EXPECT_EQ(outcomes[1].result.outcome, FileOperationResult::Outcome::cancelled);
    batch.wait();
    EXPECT_EQ(files.calls.size(), 2u) << "/c was never started";
}

TEST(FileBatch, GoingAwayWaitsForTheItemInTheWorks) {
    FakeFileOperations files;
    files.holdAt("/a");
    // Held by pointer so that the test can destroy the batch while its worker is busy. The file
    // layer is declared first because the worker uses it until the batch is gone. Wake{} is
    // spelled out since make_unique cannot forward a bare pair of braces.
    auto batch =
        std::make_unique<FileBatch>(FileBatch::Kind::move, items({"/a", "/b"}), files, FileBatch::Wake{});
    batch->start();
    ASSERT_TRUE(waitUntilHeld(files));
    // Nothing releases the hold, so the destructor must make the held call return and then wait
    // for it. The checks below see no call left in the layer and "/b" never begun.
    batch.reset();
    EXPECT_TRUE(files.holding().empty());
    EXPECT_EQ(files.callsSoFar().size(), 1u);
}

// The real disk: what landed in a folder of a held tree is read back, once per tree that
// wants it; after a move that was only partly done, what is left at the source too.
TEST(FileBatch, AnItemThatLandsInAHeldTreeIsReadBackFromItsNewPlace) {
    test::TempDir temp;
    const std::filesystem::path dir = temp.path();
    std::filesystem::create_directories(dir / "to");
    std::filesystem::create_directories(dir / "from/folder/inner");
    std::ofstream(dir / "from/folder/inner/x.bin") << std::string(3000, 'x');
    std::ofstream(dir / "from/folder/y.bin") << std::string(5000, 'y');
    std::ofstream(dir / "from/left.bin") << std::string(10, 'l');
    const std::string from = (dir / "from").string();
    const std::string to = (dir / "to").string();
    // A layer that moves for real with a rename.
    struct Renaming : FakeFileOperations {
        // The base class is called first so that the fake still sees the call as in the other
        // tests. Its result is dropped, because here the rename decides what happened on disk.
        FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                     const FileOperationControl& control) override {
            FakeFileOperations::moveItem(path, destination, control);
            std::filesystem::rename(path, destination);
            return FileOperationResult::success();
        }
    } files;
    // Two trees want the folder, so two separate copies are expected below.
    std::vector<FileBatch::Item> work{
        {.path = from + "/folder", .destination = to + "/folder", .landingTrees = 2}};
    // The last argument names the paths whose capacities are to come with the final take. The test
    // finds the same path again as the first half of the pair.
    FileBatch batch(FileBatch::Kind::move, std::move(work), files, {}, {to});
    batch.start();
    FileBatch::Taken end;
    std::vector<FileBatch::Outcome> outcomes = takeAll(batch, &end);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].landed);
    // Refers into outcomes, which is assigned anew for the second batch below, so it must not be
    // used after that.
    const FileBatch::ReadBack& landed = *outcomes[0].landed;
    ASSERT_EQ(landed.state, ItemReader::State::read);
    ASSERT_EQ(landed.copies.size(), 2u);
    EXPECT_NE(landed.copies[0], landed.copies[1]) << "a node has one parent: each tree gets its own";
    for (const FileNodePtr& copy : landed.copies) {
        EXPECT_EQ(copy->name(), "folder");
        // The folder's size is the sum of the files at both depths, 3000 + 5000 = 8000, so the
        // read-back has to go down into "inner".
        EXPECT_EQ(copy->logicalSize(), 8000);
        EXPECT_GT(copy->allocatedSize(), 0);
        // The lookup uses the full path at the destination, which works only if the copy's top
        // node knows its new place and not the one it was moved from.
        TreePathIndex index(copy);
        ASSERT_TRUE(index.find(to + "/folder/inner/x.bin"));
        EXPECT_EQ(index.find(to + "/folder/inner/x.bin")->logicalSize(), 3000);
    }
    ASSERT_EQ(end.capacities.size(), 1u);
    EXPECT_EQ(end.capacities[0].first, to);
    EXPECT_TRUE(end.capacities[0].second.has_value());

    // What a partly done move left behind is read as it is now; nothing left reads absent.
    struct Partly : FakeFileOperations {
        // Moves nothing on disk, so "left.bin" stays where it is with its 10 bytes, while "gone"
        // never existed. The two items thus cover both states a remainder can have.
        FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                     const FileOperationControl& control) override {
            FakeFileOperations::moveItem(path, destination, control);
            return FileOperationResult::partlyDone("Part of it stayed.");
        }
    } partly;
    // sourceTrees asks for the source to be read back, as landingTrees does for the destination.
    FileBatch second(FileBatch::Kind::move,
                     {{.path = from + "/left.bin", .destination = to + "/left.bin", .sourceTrees = 1},
                      {.path = from + "/gone", .destination = to + "/gone", .sourceTrees = 1}},
                     partly, {});
    second.start();
    outcomes = takeAll(second);
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0].remainder);
    ASSERT_EQ(outcomes[0].remainder->state, ItemReader::State::read);
    EXPECT_EQ(outcomes[0].remainder->copies.at(0)->logicalSize(), 10);
    EXPECT_FALSE(outcomes[0].remainder->copies.at(0)->isDirectory());
    ASSERT_TRUE(outcomes[1].remainder);
    EXPECT_EQ(outcomes[1].remainder->state, ItemReader::State::absent);
}

// One folder has 500 children and the other a single one, so that lookups are tried at both sizes.
// Nodes are compared by pointer: an equal name or size is not enough.
TEST(TreePathIndex, FindsNodesByPathInSmallAndLargeFolders) {
    std::vector<FileNodePtr> many;
    for (int i = 0; i < 500; ++i)
        many.push_back(FileNode::create({.name = "f" + std::to_string(i), .logicalSize = i}));
    FileNodePtr big = FileNode::create({.name = "big", .isDirectory = true});
    // Hands over a copy of the vector, because the checks below still need many to compare
    // against.
    big->adoptChildren(std::vector(many));
    FileNodePtr small = FileNode::create({.name = "small", .isDirectory = true});
    FileNodePtr leaf = FileNode::create({.name = "leaf"});
    small->adoptChildren({leaf});
    FileNodePtr root = FileNode::create({.name = "r", .isDirectory = true, .cachedUrl = "/data/r"});
    root->adoptChildren({big, small});

    TreePathIndex index(root);
    EXPECT_TRUE(index.covers("/data/r"));
    EXPECT_TRUE(index.covers("/data/r/x/y"));
    // "/data/rr/x" begins with the text "/data/r" but lies outside it. A match has to end at a
    // slash or at the end of the path.
    EXPECT_FALSE(index.covers("/data/rr/x"));
    EXPECT_EQ(index.find("/data/r"), root);
    EXPECT_EQ(index.find("/data/r/small/leaf"), leaf);
    EXPECT_EQ(index.find("/data/r/big/f321"), many[321]);
    EXPECT_EQ(index.find("/data/r/big/f499"), many[499]);
    EXPECT_FALSE(index.find("/data/r/big/f500"));
    EXPECT_FALSE(index.find("/data/r/small/leaf/below"));
    EXPECT_FALSE(index.find("/data/rr"));

    // The root path "/" already ends in a slash, so adding another before comparing would look for
    // "//" and miss "/data".
    TreePathIndex wholeDisk(FileNode::create({.name = "/", .isDirectory = true, .cachedUrl = "/"}));
    EXPECT_TRUE(wholeDisk.covers("/data"));
    EXPECT_EQ(wholeDisk.find("/"), wholeDisk.root());
}

// A file operation is applied a slice at a time, and each slice changes the tree: the index
// kept from one slice to the next must not find what left, and finds what arrived once its
// folder is forgotten.
TEST(TreePathIndex, StaysRightWhileTheTreeChangesBetweenLookups) {
    std::vector<FileNodePtr> many;
    for (int i = 0; i < 500; ++i)
        many.push_back(FileNode::create({.name = "f" + std::to_string(i), .logicalSize = 1}));
    FileNodePtr big = FileNode::create({.name = "big", .isDirectory = true, .logicalSize = 500});
    big->adoptChildren(std::vector(many));
    FileNodePtr small = FileNode::create({.name = "small", .isDirectory = true});
    small->adoptChildren({FileNode::create({.name = "leaf"})});
    FileNodePtr root = FileNode::create({.name = "r", .isDirectory = true, .cachedUrl = "/data/r"});
    root->adoptChildren({big, small});

    TreePathIndex index(root);
    // These lookups must come before the changes: they give the index a chance to remember both
    // folders, and only something remembered can go stale.
    ASSERT_EQ(index.find("/data/r/big/f7"), many[7]);
    ASSERT_TRUE(index.find("/data/r/small/leaf"));

    // No forget() follows the removal. The index has to notice by itself that a node, or a folder
    // above it, is no longer in the tree.
    TreeMutator::remove(std::vector{many[7], many[8], small});
    EXPECT_FALSE(index.find("/data/r/big/f7")) << "a node that left its large folder";
    // With f7 and f8 gone, the children behind them move up two places, so an index that trusted
    // remembered positions would return f11 here.
    EXPECT_EQ(index.find("/data/r/big/f9"), many[9]) << "its neighbours stay";
    EXPECT_FALSE(index.find("/data/r/small/leaf")) << "below a folder that left";
    EXPECT_FALSE(index.find("/data/r/small"));

    FileNodePtr arrived = FileNode::create({.name = "new", .logicalSize = 5});
    TreeMutator::insert(*big, arrived);
    // An arrival does need forget(), and after the insert: the folder must already hold the new
    // child when it is next looked up.
    index.forget(*big);
    EXPECT_EQ(index.find("/data/r/big/new"), arrived);
    EXPECT_EQ(index.find("/data/r/big/f499"), many[499]);

    // Back under its old name: the same path now holds a node made afresh.
    FileNodePtr again = FileNode::create({.name = "f7", .logicalSize = 2});
    // many still keeps the removed f7 alive, so the old node could be returned without a crash.
    // Comparing pointers tells it from the new one.
    TreeMutator::insert(*big, again);
    index.forget(*big);
    EXPECT_EQ(index.find("/data/r/big/f7"), again);
}

// The fields are set at different depths, a restricted root and a hidden file with shared storage
// two levels down, so a field lost anywhere in the copying shows.
TEST(ItemReader, ACopyIsMadeOfFreshNodesWithTheSameFields) {
    FileNodePtr deep = FileNode::create({.name = "deep", .isDirectory = true, .logicalSize = 5});
    FileNodePtr file =
        FileNode::create({.name = "f", .logicalSize = 5, .allocatedSize = 0, .isHidden = true});
    file->setSharesStorage(true);
    deep->adoptChildren({file});
    FileNodePtr root = FileNode::create(
        {.name = "r", .isDirectory = true, .logicalSize = 5, .isRestricted = true, .cachedUrl = "/x/r"});
    root->adoptChildren({deep, FileNode::create({.name = "empty", .isDirectory = true})});
    const FileNodePtr copy = ItemReader::copy(*root);
    ASSERT_NE(copy, root);
    EXPECT_EQ(copy->url(), "/x/r");
    EXPECT_TRUE(copy->isRestricted());
    ASSERT_EQ(copy->childCount(), 2u);
    const FileNodePtr copiedFile = copy->children()[0]->children()[0];
    EXPECT_NE(copiedFile, file);
    // Only the root was given a URL. This path is put together from the names of the parents, so
    // it also shows that the copied nodes are linked to each other.
    EXPECT_EQ(copiedFile->url(), "/x/r/deep/f");
    EXPECT_TRUE(copiedFile->sharesStorage());
    EXPECT_TRUE(copiedFile->isHidden());
    EXPECT_EQ(copy->children()[1]->name(), "empty");
    // A node has one parent, so a copy that adopted an original node would have taken it out of
    // its own tree.
    EXPECT_EQ(file->parent(), deep) << "the original is untouched";
}

} // namespace
} // namespace qv
