#include "model/BackgroundTreeWalk.h"

#include "model/core/TreeLock.h"
#include "model/core/TreeMutator.h"
#include "model/core/TreeWalk.h"
#include "support/EventLoopWait.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::waitFor;

// `folders` folders of `files` files each, file i of folder f taking f * files + i + 1 bytes.
struct WideTree {
    FileNodePtr root;
    std::vector<FileNodePtr> folders;

    WideTree(int folderCount, int files) {
        for (int f = 0; f < folderCount; ++f) {
            std::vector<FileNodePtr> children;
            for (int i = 0; i < files; ++i)
                children.push_back(test::file("file" + std::to_string(i) + ".dat", int64_t(f) * files + i + 1,
                                              false, CloudStatus::cloudDownloaded));
            folders.push_back(test::folder("folder" + std::to_string(f), std::move(children)));
        }
        root = test::folder("root", folders);
        root->cacheUrl("/root");
    }
};

// What a walk sees of a tree: its files and their allocated bytes.
struct Census {
    int64_t files = 0;
    int64_t bytes = 0;
    friend bool operator==(const Census&, const Census&) = default;
};

// Reads each node's children, size and flags, as the panels' walks do.
template <class KeepGoing> bool takeCensus(const FileNode& root, Census& census, KeepGoing&& keepGoing) {
    census = {};
    return walkDepthFirstWhile(
        root,
        [&](FileNode& node) {
            if (!node.isDirectory() && node.cloudStatus() != CloudStatus::notApplicable) {
                ++census.files;
                census.bytes += node.allocatedSize();
            }
            return true;
        },
        keepGoing);
}

Census censusHere(const FileNode& root) {
    Census census;
    takeCensus(root, census, [] { return true; });
    return census;
}

BackgroundTreeWalk::Walk censusWalk(const FileNodePtr& root, std::shared_ptr<Census> into) {
    return [root, into](BackgroundTreeWalk::Control& control) {
        return takeCensus(*root, *into, [&] { return control.keepGoing(); });
    };
}

TEST(BackgroundTreeWalk, AWalkOvertakenByAChangeStartsOverAndReportsTheChangedTree) {
    WideTree tree(20, 500);
    auto census = std::make_shared<Census>();
    std::atomic<int> attempts{0};
    std::atomic<bool> firstUnderWay{false};
    const Census full = censusHere(*tree.root);
    BackgroundTreeWalk walker;
    bool done = false;
    walker.start(
        [&, root = tree.root](BackgroundTreeWalk::Control& control) {
            if (attempts.fetch_add(1) == 0) {
                // The first attempt holds the tree until a change overtakes it.
                firstUnderWay = true;
                while (control.keepGoing()) {
                }
                return false;
            }
            return takeCensus(*root, *census, [&] { return control.keepGoing(); });
        },
        [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return firstUnderWay.load(); }));
    // Waits for the walk to let it in, then changes the tree under it.
    TreeMutator::remove(*tree.folders[3]);
    TreeMutator::evict(*tree.folders[5]->children()[0]);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_GE(attempts.load(), 2);
    EXPECT_EQ(*census, censusHere(*tree.root));
    EXPECT_EQ(census->files, full.files - 500);
    EXPECT_FALSE(walker.isRunning());
}

TEST(BackgroundTreeWalk, WalksStayRightWhileTheGuiThreadKeepsChangingTheTree) {
    // Several walks at once over one tree while it loses folders and downloads between
    // events, as a cleanup applied item by item does: each result is of one state of the
    // tree, the last one's of the final state.
    WideTree tree(40, 300);
    constexpr int kWalkers = 3;
    std::vector<std::unique_ptr<BackgroundTreeWalk>> walkers;
    std::vector<std::shared_ptr<Census>> results;
    std::vector<int> finished(kWalkers, 0);
    auto startWalk = [&](int i) {
        auto census = std::make_shared<Census>();
        results[size_t(i)] = census;
        walkers[size_t(i)]->start(censusWalk(tree.root, census), [&, i] { ++finished[size_t(i)]; });
    };
    for (int i = 0; i < kWalkers; ++i) {
        walkers.push_back(std::make_unique<BackgroundTreeWalk>());
        results.push_back(nullptr);
        startWalk(i);
    }
    for (int step = 0; step < 30; ++step) {
        if (step % 2 == 0)
            TreeMutator::remove(*tree.folders[size_t(step)]);
        else
            TreeMutator::evict(*tree.folders[size_t(step)]);
        // Every third change, one walk is asked for again, as a refresh after a cleanup asks.
        if (step % 3 == 0)
            startWalk(step % kWalkers);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < kWalkers; ++i)
        startWalk(i);
    ASSERT_TRUE(waitFor([&] {
        for (const auto& w : walkers)
            if (w->isRunning())
                return false;
        return true;
    }));
    const Census expected = censusHere(*tree.root);
    for (int i = 0; i < kWalkers; ++i)
        EXPECT_EQ(*results[size_t(i)], expected) << "walk " << i;
}

TEST(BackgroundTreeWalk, ANewerWalkOrACancelDropsTheResultOfTheOneUnderWay) {
    WideTree tree(2, 10);
    BackgroundTreeWalk walker;
    std::atomic<bool> firstUnderWay{false};
    int firstDone = 0, secondDone = 0, thirdDone = 0;
    // The first walk runs until it is told to stop; only a cancel can do that here.
    walker.start(
        [&](BackgroundTreeWalk::Control& control) {
            firstUnderWay = true;
            while (control.keepGoing()) {
            }
            return false;
        },
        [&] { ++firstDone; });
    ASSERT_TRUE(waitFor([&] { return firstUnderWay.load(); }));
    auto census = std::make_shared<Census>();
    walker.start(censusWalk(tree.root, census), [&] { ++secondDone; });
    ASSERT_TRUE(waitFor([&] { return secondDone == 1; }));
    EXPECT_EQ(census->files, 20);

    walker.start(censusWalk(tree.root, std::make_shared<Census>()), [&] { ++thirdDone; });
    walker.cancel();
    EXPECT_FALSE(walker.isRunning());
    waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(thirdDone, 0);
}

TEST(BackgroundTreeWalk, TheGuiThreadRunsAWalkOnlyWithinItsBudget) {
    WideTree tree(10, 1000);
    Census census;
    const auto walk = [&](BackgroundTreeWalk::Control& control) {
        return takeCensus(*tree.root, census, [&] { return control.keepGoing(); });
    };
    EXPECT_FALSE(BackgroundTreeWalk::runHere(walk, 5000));
    EXPECT_TRUE(BackgroundTreeWalk::runHere(walk, 20000));
    EXPECT_EQ(census.files, 10000);
    EXPECT_FALSE(BackgroundTreeWalk::runHere(walk, 0));
}

TEST(TreeLock, ChangesNestOnTheGuiThreadAndCountOnce) {
    WideTree tree(3, 2);
    const uint64_t before = treeChangeCount();
    {
        const TreeChange outer;
        TreeMutator::remove(*tree.folders[0]);
        TreeMutator::evict(*tree.folders[1]);
    }
    EXPECT_EQ(treeChangeCount(), before + 1);
    TreeMutator::remove(*tree.folders[2]);
    EXPECT_EQ(treeChangeCount(), before + 2);
    EXPECT_EQ(tree.root->childCount(), 1u);
}

} // namespace
} // namespace qv
