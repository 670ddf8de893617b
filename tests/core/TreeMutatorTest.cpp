/*
 * Checks that taking nodes out of a file tree, putting them in or swapping a folder's content
 * keeps the size sums of the ancestors right. Most tests start from the small tree built below,
 * change it through the mutator and compare sums, child lists, parent links and paths with numbers
 * worked out by hand. Logical sizes follow each node that moves, while allocated sizes stay put
 * for a node flagged as sharing its storage. Removed nodes must remain usable: they keep their own
 * sizes and still resolve to their former path.
 */
#include "model/core/TreeMutator.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

// Sums the direct children, which carry their own subtree sums already, so trees have to be built
// from the leaves up. A child that shares storage is counted with its full allocated size here.
FileNodePtr folder(std::string_view name, std::vector<FileNodePtr> children, std::string_view url = {}) {
    int64_t logical = 0, allocated = 0;
    for (const FileNodePtr& c : children) {
        logical += c->logicalSize();
        allocated += c->allocatedSize();
    }
    FileNodePtr n = FileNode::create({.name = name,
                                      .isDirectory = true,
                                      .logicalSize = logical,
                                      .allocatedSize = allocated,
                                      .cachedUrl = url});
    n->adoptChildren(std::move(children));
    return n;
}

FileNodePtr file(std::string_view name, int64_t logical, int64_t allocated, bool shares = false) {
    FileNodePtr n = FileNode::create({.name = name, .logicalSize = logical, .allocatedSize = allocated});
    n->setSharesStorage(shares);
    return n;
}

// /home/me (root) > Documents > Work > {report.pdf, shared.bin, notes.txt}; root also
// holds other.txt.
struct Tree {
    // Members are initialised in declaration order, so children must stand above the folder that
    // takes them. Work sums to 5000 + 3000 + 100 = 8100 logical and 8192 + 4096 + 4096 = 16384
    // allocated bytes, Documents has the same, and the root adds other.txt for 8107 and 20480.
    // Each pointer also keeps its node alive after the tree has let go of it.
    FileNodePtr report = file("report.pdf", 5000, 8192);
    FileNodePtr shared = file("shared.bin", 3000, 4096, true);
    FileNodePtr notes = file("notes.txt", 100, 4096);
    FileNodePtr work = folder("Work", {report, shared, notes});
    FileNodePtr docs = folder("Documents", {work});
    FileNodePtr other = file("other.txt", 7, 4096);
    FileNodePtr root = folder("me", {docs, other}, "/home/me");
};

TEST(TreeMutator, RemovingANodeTakesItsSizesOffEveryAncestorAndNothingElse) {
    Tree t;
    TreeMutator::remove(*t.report);
    // The same 5000 and 8192 come off at each level: Work goes from 8100 to 3100, the root from
    // 8107 to 3107 and from 20480 to 12288 allocated.
    EXPECT_EQ(t.work->logicalSize(), 3100);
    EXPECT_EQ(t.work->allocatedSize(), 8192);
    EXPECT_EQ(t.docs->logicalSize(), 3100);
    EXPECT_EQ(t.docs->allocatedSize(), 8192);
    EXPECT_EQ(t.root->logicalSize(), 3107);
    EXPECT_EQ(t.root->allocatedSize(), 12288);
    EXPECT_EQ(t.other->logicalSize(), 7);
    ASSERT_EQ(t.work->childCount(), 2u);
    EXPECT_EQ(t.work->children()[0], t.shared);
    EXPECT_EQ(t.work->children()[1], t.notes);
    EXPECT_FALSE(t.report->parent());
    EXPECT_EQ(t.report->logicalSize(), 5000) << "the removed node keeps its own fields";
}

TEST(TreeMutator, ANodeThatSharesStorageLeavesTheAllocatedSizeInItsAncestors) {
    Tree t;
    TreeMutator::remove(*t.shared);
    EXPECT_EQ(t.root->logicalSize(), 5107);
    // Still the full 20480: another node may use the same blocks, so the 4096 charged for
    // shared.bin stay in the sums although its 3000 logical bytes are gone.
    EXPECT_EQ(t.root->allocatedSize(), 8192 + 4096 + 4096 + 4096);
}

TEST(TreeMutator, RemovingAFolderTakesItsWholeSubtreeAndKeepsItsChildren) {
    Tree t;
    TreeMutator::remove(*t.work);
    EXPECT_EQ(t.docs->logicalSize(), 0);
    EXPECT_EQ(t.docs->allocatedSize(), 0);
    EXPECT_EQ(t.root->logicalSize(), 7);
    // Only the link between Documents and Work is cut. Inside the removed folder the children and
    // their parent links stay as they were.
    EXPECT_EQ(t.work->childCount(), 3u);
    EXPECT_EQ(t.report->parent(), t.work);
}

TEST(TreeMutator, TheRootOrAnAlreadyRemovedNodeChangesNothing) {
    Tree t;
    TreeMutator::remove(*t.root);
    EXPECT_EQ(t.root->logicalSize(), 8107);
    TreeMutator::remove(*t.notes);
    // The second call finds no parent, so the 100 bytes come off once: 8107 - 100 = 8007.
    TreeMutator::remove(*t.notes);
    EXPECT_EQ(t.root->logicalSize(), 8007);
    EXPECT_EQ(t.work->childCount(), 2u);
}

TEST(TreeMutator, ARemovedNodeKeepsResolvingToWhereItWas) {
    Tree t;
    // Without a stored path a node has to build it from its ancestors, and removal cuts the parent
    // link. The path must therefore be settled before the node is detached.
    ASSERT_FALSE(t.report->hasCachedUrl());
    ASSERT_FALSE(t.work->hasCachedUrl());
    TreeMutator::remove(*t.report);
    EXPECT_EQ(t.report->url(), "/home/me/Documents/Work/report.pdf");
    // A removed folder's children find their location through it.
    TreeMutator::remove(*t.work);
    EXPECT_EQ(t.notes->url(), "/home/me/Documents/Work/notes.txt");
    EXPECT_EQ(t.work->url(), "/home/me/Documents/Work");
}

TEST(TreeMutator, ANodeOnlyTheTreeHoldsIsReadBeforeItGoes) {
    // The cleanup operations hand over the node itself; when the tree is its last owner,
    // taking it out of its parent frees it.
    FileNodePtr work = folder("Work", {file("shared.bin", 3000, 4096, true), file("notes.txt", 100, 4096)});
    // Unlike in the Tree struct, no variable here holds the two files, so the child list of Work
    // is what keeps them alive.
    FileNodePtr root = folder("me", {work}, "/home/me");
    TreeMutator::remove(*work->children()[0]);
    ASSERT_EQ(work->childCount(), 1u);
    EXPECT_EQ(work->children()[0]->name(), "notes.txt");
    EXPECT_EQ(root->logicalSize(), 100);
    EXPECT_EQ(root->allocatedSize(), 8192) << "a node that shares storage leaves its allocated size";
}

TEST(TreeMutator, SubtractionSaturatesInsteadOfOverflowing) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    FileNodePtr child = file("c", 100, 100);
    FileNodePtr root = folder("r", {child}, "/r");
    root->setLogicalSize(kMin + 10); // a corrupted sum
    root->setAllocatedSize(kMin + 1);
    // Taking 100 from kMin + 10 or kMin + 1 would pass the lowest int64_t, which is undefined
    // behaviour for signed numbers, so both sums must stop at kMin.
    TreeMutator::remove(*child);
    EXPECT_EQ(root->logicalSize(), kMin);
    EXPECT_EQ(root->allocatedSize(), kMin);
}

TEST(TreeMutator, ABatchLeavesTheTreeAsRemovingItsNodesOneByOneWould) {
    Tree single;
    Tree batch;
    for (auto member : {&Tree::report, &Tree::other, &Tree::notes})
        TreeMutator::remove(*(single.*member));
    // Repeats, a node without a parent and a node inside another of the batch are skipped;
    // the inner one leaves with its folder and keeps its place in it.
    Tree nested;
    TreeMutator::remove(
        std::vector<FileNodePtr>{batch.report, batch.other, batch.notes, batch.report, batch.root});
    // Notes is listed before and after its folder, so the result must not depend on which of the
    // two comes first in the batch.
    TreeMutator::remove(std::vector<FileNodePtr>{nested.notes, nested.work, nested.notes});

    // For Work both ways must leave just shared.bin: 8100 - 5000 - 100 = 3000 logical and 16384 -
    // 8192 - 4096 = 4096 allocated bytes.
    for (auto member : {&Tree::work, &Tree::docs, &Tree::root}) {
        EXPECT_EQ((batch.*member)->logicalSize(), (single.*member)->logicalSize());
        EXPECT_EQ((batch.*member)->allocatedSize(), (single.*member)->allocatedSize());
    }
    ASSERT_EQ(batch.work->childCount(), 1u);
    EXPECT_EQ(batch.work->children()[0], batch.shared);
    EXPECT_EQ(batch.root->childCount(), 1u);
    EXPECT_FALSE(batch.report->parent());
    EXPECT_EQ(batch.report->url(), "/home/me/Documents/Work/report.pdf");

    EXPECT_EQ(nested.docs->childCount(), 0u);
    EXPECT_EQ(nested.root->logicalSize(), 7);
    EXPECT_EQ(nested.notes->parent(), nested.work);
    EXPECT_EQ(nested.work->childCount(), 3u);
    EXPECT_EQ(nested.work->logicalSize(), 8100) << "the removed folder keeps its own sums";
}

// What a batch says it freed is what the roots lost: each node that left counts once, with
// the folder that took it along when both were given, and storage the tree charges to no
// node (hard links, clones) frees nothing.
TEST(TreeMutator, ABatchSaysWhatItTookOffTheTrees) {
    struct Case {
        const char* what;
        // Pointers to members rather than nodes, because every case builds a new Tree and picks
        // its nodes from that one.
        std::vector<FileNodePtr Tree::*> leaving;
        TreeMutator::Freed freed;
    };
    const std::vector<Case> cases = {
        {"two files of one folder", {&Tree::report, &Tree::notes}, {5100, 8192 + 4096}},
        {"files of two folders", {&Tree::report, &Tree::other}, {5007, 8192 + 4096}},
        {"a file that shares its storage", {&Tree::shared}, {3000, 0}},
        {"a folder and items inside it", {&Tree::notes, &Tree::work, &Tree::report}, {8100, 16384}},
        {"a folder inside a folder", {&Tree::work, &Tree::docs}, {8100, 16384}},
        {"repeats and the root", {&Tree::report, &Tree::root, &Tree::report}, {5000, 8192}},
        {"nothing", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        Tree t;
        const int64_t logicalBefore = t.root->logicalSize(), allocatedBefore = t.root->allocatedSize();
        std::vector<FileNodePtr> leaving;
        for (auto member : c.leaving)
            leaving.push_back(t.*member);
        const TreeMutator::Freed freed = TreeMutator::remove(leaving);
        EXPECT_EQ(freed.logical, c.freed.logical) << c.what;
        EXPECT_EQ(freed.allocated, c.freed.allocated) << c.what;
        // The reported numbers are also held against the real drop of the root. Here that is the
        // whole effect, since each case works on a single tree.
        EXPECT_EQ(logicalBefore - t.root->logicalSize(), freed.logical) << c.what;
        EXPECT_EQ(allocatedBefore - t.root->allocatedSize(), freed.allocated) << c.what;
    }

    // Two hard links of one file, the first charged with the storage as a scan leaves them,
    // and nodes of two trees in one call.
    FileNodePtr firstLink = file("a", 4000, 4096, true), secondLink = file("b", 4000, 0, true);
    FileNodePtr links = folder("links", {firstLink, secondLink, file("c", 10, 4096)}, "/links");
    Tree other;
    const TreeMutator::Freed freed =
        TreeMutator::remove(std::vector<FileNodePtr>{firstLink, secondLink, other.notes});
    // Logical bytes count for the links as well: 4000 + 4000 + 100 = 8100. The allocated 4096 come
    // from notes.txt alone.
    EXPECT_EQ(freed.logical, 8100);
    EXPECT_EQ(freed.allocated, 4096) << "the links free no storage; the file of the other tree does";
    // Unchanged at 4096 + 0 + 4096: the charge of the first link stays in the folder even though
    // both links have left.
    EXPECT_EQ(links->allocatedSize(), 8192);
    EXPECT_EQ(other.root->allocatedSize(), 20480 - 4096);
}

TEST(TreeMutator, ABatchOfThousandsFromOneFolderKeepsTheOthersInOrder) {
    std::vector<FileNodePtr> children;
    std::vector<FileNodePtr> leaving;
    for (int i = 0; i < 20000; ++i) {
        children.push_back(file("f" + std::to_string(i), 1, 1));
        // Odd positions leave and even ones stay, so survivor i must be the former child 2 * i.
        if (i % 2)
            leaving.push_back(children.back());
    }
    FileNodePtr root = folder("r", children, "/r");
    TreeMutator::remove(leaving);
    ASSERT_EQ(root->childCount(), 10000u);
    for (size_t i = 0; i < 10000; ++i)
        EXPECT_EQ(root->children()[i], children[2 * i]);
    EXPECT_EQ(root->logicalSize(), 10000);
    EXPECT_FALSE(leaving.front()->parent());
}

TEST(TreeMutator, AnInsertedItemAddsItsSizesToEveryAncestorAndReplacesAStaleNodeOfItsName) {
    Tree t;
    const FileNodePtr moved = folder("Photos", {file("a.jpg", 2000, 4096), file("b.jpg", 1000, 4096)});
    TreeMutator::insert(*t.work, moved);
    EXPECT_EQ(t.work->children().back(), moved);
    EXPECT_EQ(moved->parent(), t.work);
    EXPECT_EQ(moved->url(), "/home/me/Documents/Work/Photos");
    // Photos brings 2000 + 1000 logical and 2 * 4096 allocated bytes, added to each ancestor from
    // Work up to the root.
    EXPECT_EQ(t.docs->logicalSize(), 8100 + 3000);
    EXPECT_EQ(t.root->allocatedSize(), 20480 + 8192);

    // A node of that name still in the tree stood for what the operation replaced on disk.
    const FileNodePtr again = file("notes.txt", 40, 4096);
    // Work stays at four children because the old notes.txt leaves as the new one enters. The root
    // loses 100 and gains 40 logical bytes, while the allocated sum is level at 4096 out and 4096
    // in.
    TreeMutator::insert(*t.work, again);
    EXPECT_FALSE(t.notes->parent());
    EXPECT_EQ(t.work->childCount(), 4u);
    EXPECT_EQ(t.root->logicalSize(), 8107 + 3000 - 100 + 40);

    // A node that shares its storage adds no allocated bytes, as its removal takes none.
    TreeMutator::insert(*t.root, file("link", 10, 4096, true));
    EXPECT_EQ(t.root->allocatedSize(), 20480 + 8192);
    // A file cannot hold children, so the call must leave report.pdf without any.
    TreeMutator::insert(*t.report, file("inside-a-file", 1, 1));
    EXPECT_EQ(t.report->childCount(), 0u);
}

TEST(TreeMutator, ReplacedContentKeepsTheNodeAndCutsLooseWhatItHeld) {
    Tree t;
    FileNodePtr fresh = folder("Work", {file("left.txt", 30, 4096)});
    fresh->setRestricted(true);
    // The node of Work stays the same object, so pointers to it remain valid, while children,
    // sizes and the restricted flag come from the fresh node. Documents drops from 8100 to 30, and
    // the root to 30 + 7 = 37.
    TreeMutator::replaceContent(*t.work, *fresh);
    ASSERT_EQ(t.work->childCount(), 1u);
    EXPECT_EQ(t.work->children()[0]->name(), "left.txt");
    EXPECT_EQ(t.work->children()[0]->parent(), t.work);
    EXPECT_EQ(fresh->childCount(), 0u);
    EXPECT_TRUE(t.work->isRestricted());
    EXPECT_FALSE(isInTree(*t.report, *t.root)) << "what it held no longer counts as part of the tree";
    EXPECT_EQ(t.report->url(), "/home/me/Documents/Work/report.pdf");
    EXPECT_EQ(t.docs->logicalSize(), 30);
    EXPECT_EQ(t.docs->allocatedSize(), 4096);
    EXPECT_EQ(t.root->logicalSize(), 37);
    EXPECT_EQ(t.root->allocatedSize(), 8192);
    // The fresh tree can go now without touching the children it handed over.
    const FileNodePtr left = t.work->children()[0];
    // Destroying the fresh folder must not reset the parent of a child it gave away, which now
    // points to Work.
    fresh = nullptr;
    EXPECT_EQ(left->parent(), t.work);
}

} // namespace
} // namespace qv
