/*
 * Builds small node trees in memory and checks how ids are issued, how labels and paths are
 * derived, how children are linked and unlinked, and what the walks up the parent chain answer.
 * Parents own their children while the link back is weak, so a test must keep the top of a tree
 * held for as long as it reads paths or parents through it. A child the test holds itself outlives
 * its parent and can be examined afterwards. Very deep chains from growChain show that path
 * building, upward walks and freeing need no stack frame per level.
 */
#include "model/core/FileNode.h"

#include "model/core/Paths.h"
#include "model/core/TreeMutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qv {
namespace {

FileNodePtr makeNode(std::string_view name, bool dir = false, int64_t logical = 0, int64_t allocated = 0) {
    return FileNode::create(
        {.name = name, .isDirectory = dir, .logicalSize = logical, .allocatedSize = allocated});
}

// Hangs a chain of `depth` folders, one inside the other, below `top`; returns the deepest.
FileNodePtr growChain(FileNode& top, int depth) {
    FileNode* cursor = &top;
    for (int i = 0; i < depth; ++i) {
        auto next = makeNode("d", true);
        // Taken before the move, which leaves next empty. The pointer stays valid because the
        // folder above now owns the node.
        FileNode* raw = next.get();
        cursor->adoptChildren({std::move(next)});
        cursor = raw;
    }
    // Makes a new owner from a raw pointer to a node its parent already owns, so FileNodePtr has
    // to join the existing ownership rather than start its own. With depth 0 this is top itself.
    return FileNodePtr(cursor);
}

TEST(FileNode, IdsRiseAcrossNodesAndAreNeverReused) {
    auto a = makeNode("a");
    auto b = makeNode("b");
    EXPECT_GT(a->id(), 0);
    EXPECT_EQ(b->id(), a->id() + 1);
    int64_t last = b->id();
    // Both nodes are gone before the next one is made, so a scheme that handed freed ids out again
    // would fail here.
    a.reset();
    b.reset();
    EXPECT_GT(makeNode("c")->id(), last);
}

TEST(FileNode, IdsStayUniqueWhenManyThreadsMakeNodesAtOnce) {
    // Threads take ids in blocks; blocks must never overlap, however the takes interleave.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 5000;
    std::vector<std::vector<int64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The outer vector has its full size before any thread starts and each thread appends only
        // to its own list, so no lock is needed. t is captured by value because the loop goes on
        // changing it.
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[size_t(t)].push_back(makeNode("n")->id());
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<int64_t> all;
    for (const auto& list : ids) {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "ids rise within a thread";
        all.insert(all.end(), list.begin(), list.end());
    }
    // Order holds only within a thread, so the merged list of 8 * 5,000 = 40,000 ids is sorted
    // first. Equal ids then lie side by side, where adjacent_find meets them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was handed out twice";
    EXPECT_LE(all.back(), FileNode::lastIssuedID());
}

// Being a folder decides before the name is looked at. For files, a dot that is first with no
// other after it, or that is last, gives no extension and so the plain label.
TEST(FileNode, KindLabelComesFromTheExtension) {
    struct Case {
        const char* name;
        bool dir;
        const char* label;
    } cases[] = {
        {"Photos.photoslibrary", true, "Folder"},
        {"README", false, "File"},
        {"notes.txt", false, "TXT"},
        {"archive.tar.gz", false, "GZ"},
        {"photo.jpeg", false, "JPEG"},
        {".profile", false, "File"},
        {"trailing.", false, "File"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeNode(c.name, c.dir)->kindLabel(), c.label) << c.name;
}

TEST(FileNode, PathExtensionIsTheTextAfterTheLastDotAsWritten) {
    struct Case {
        std::string_view name;
        std::string_view extension;
    } cases[] = {
        {"notes.txt", "txt"},
        {"archive.tar.gz", "gz"},
        {"Photo.JPEG", "JPEG"}, // as written; callers pick the case
        {"README", ""},
        {".bashrc", ""}, // a hidden name, not an extension
        {".config.json", "json"},
        {"file.", ""},
        {"a.b.", ""},
        {".", ""},
        {"..", ""},
        {"", ""},
        {"a..b", "b"},
        {"backup.zip", "zip"},                // whatever the node is: folders are the callers' business
        {"caf\xc3\xa9.\xff\xfe", "\xff\xfe"}, // raw bytes kept
        {"r\xc3\xa9sum\xc3\xa9.p\xc3\xa4ge", "p\xc3\xa4ge"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathExtension(c.name), c.extension) << c.name;
        // The kind label is the same rule upper-cased.
        const std::string expectedLabel = c.extension.empty() ? "File" : [&] {
            std::string upper(c.extension);
            // Raises ASCII letters only and leaves other bytes alone, without regard to locale:
            // "p\xc3\xa4ge" becomes "P\xc3\xa4GE".
            for (char& ch : upper)
                if (ch >= 'a' && ch <= 'z')
                    ch = char(ch - 'a' + 'A');
            return upper;
        }();
        EXPECT_EQ(makeNode(c.name)->kindLabel(), expectedLabel) << c.name;
    }
}

TEST(FileNode, UrlIsBuiltFromTheParentChainAndCachedOnTheWay) {
    auto root = FileNode::create({.name = "me", .isDirectory = true, .cachedUrl = "/home/me"});
    auto docs = makeNode("Documents", true);
    auto file = makeNode("a.txt");
    docs->adoptChildren({file});
    root->adoptChildren({docs});
    // Adoption alone works out no path. Asking the file for its url is what fills the folder's
    // cache, as the check after it shows.
    EXPECT_FALSE(docs->hasCachedUrl());
    EXPECT_EQ(file->url(), "/home/me/Documents/a.txt");
    EXPECT_TRUE(docs->hasCachedUrl());
    EXPECT_EQ(docs->url(), "/home/me/Documents");
}

TEST(FileNode, UrlOfANodeTwoHundredThousandLevelsDownIsBuiltWithoutRecursion) {
    auto top = FileNode::create({.name = "top", .isDirectory = true, .cachedUrl = "/top"});
    const FileNodePtr leaf = growChain(*top, 200'000);
    std::string expected = "/top";
    for (int i = 0; i < 200'000; ++i)
        expected += "/d";
    // The path is 4 + 2 * 200,000 = 400,004 characters long.
    EXPECT_EQ(leaf->url(), expected);
    EXPECT_EQ(top->children()[0]->url(), "/top/d");
}

TEST(FileNode, UrlOfTheFileSystemRootHasOneSeparator) {
    auto root = FileNode::create({.name = "/", .isDirectory = true, .cachedUrl = "/"});
    auto etc = makeNode("etc", true);
    root->adoptChildren({etc});
    // The root's own path already ends in the separator, so joining with another one would give
    // "//etc".
    EXPECT_EQ(etc->url(), "/etc");
}

TEST(FileNode, NodeWithoutParentOrCacheResolvesUnderTheRoot) {
    EXPECT_EQ(makeNode("loose")->url(), "/loose");
}

TEST(FileNode, NamesKeepTheirRawBytes) {
    // The bytes e9 and ff are not valid UTF-8 here, so any conversion of the name on its way in or
    // out would change it.
    std::string raw = "caf\xe9\xff.bin";
    auto n = makeNode(raw);
    EXPECT_EQ(n->name(), raw);
    EXPECT_EQ(n->kindLabel(), "BIN");
}

TEST(FileNode, ParentLinkIsWeak) {
    auto child = makeNode("child");
    {
        auto parent = makeNode("parent", true);
        parent->adoptChildren({child});
        EXPECT_EQ(child->parent().get(), parent.get());
    }
    // The parent's last owner went with the block. No url was asked for while it lived, so no
    // "/parent/child" was cached and the path is now built as for a node without a parent.
    EXPECT_FALSE(child->parent());
    EXPECT_EQ(child->url(), "/child");
}

TEST(FileNode, RemoveChildUsesIdentityAndKeepsOrder) {
    auto p = makeNode("p", true);
    auto a = makeNode("a"), b = makeNode("b"), c = makeNode("c");
    p->adoptChildren({a, b, c});
    EXPECT_TRUE(p->removeChild(b.get()));
    ASSERT_EQ(p->childCount(), 2u);
    EXPECT_EQ(p->children()[0], a);
    EXPECT_EQ(p->children()[1], c);
    // The test still holds b, so the pointer is valid. It is just no longer in the list, and a
    // second removal reports that.
    EXPECT_FALSE(p->removeChild(b.get()));
}

TEST(FileNode, FreeingADeepChainDoesNotRecurse) {
    // Deeper than any stack could take with one frame per level.
    FileNodePtr top = makeNode("top", true);
    FileNodePtr leaf = growChain(*top, 1'000'000);
    // Frees top and the 999,999 folders between it and leaf, each the sole owner of the next. The
    // leaf survives through the test's own pointer.
    top.reset();
    EXPECT_FALSE(leaf->parent());
}

TEST(FileNode, ParentReadsStaySafeWhileAnotherThreadFreesTheTree) {
    for (int round = 0; round < 50; ++round) {
        auto root = makeNode("r", true);
        std::vector<FileNodePtr> kids;
        for (int i = 0; i < 200; ++i)
            kids.push_back(makeNode("k", true));
        // These 50 outlive the tree. The other 150 are owned by the root alone once kids is moved,
        // and die with it.
        std::vector<FileNodePtr> held(kids.begin(), kids.begin() + 50);
        root->adoptChildren(std::move(kids));
        // The root is moved in, so the thread holds its last owner and the freeing really happens
        // there, against the reads below. The lambda is mutable because reset changes its captured
        // pointer.
        std::thread freer([r = std::move(root)]() mutable { r.reset(); });
        for (auto& h : held)
            (void)h->url();
        // Until the join, a read may or may not still find the parent, which is why the urls are
        // thrown away. Only after it must every parent read as none.
        freer.join();
        for (auto& h : held)
            EXPECT_FALSE(h->parent());
    }
}

// root
//   docs/
//     a.txt
//     old/
//       b.txt
//   c.txt
TEST(FileNode, IsInTreeFollowsTheParentChainToTheRootItself) {
    auto root = makeNode("root", true), docs = makeNode("docs", true), old = makeNode("old", true);
    auto a = makeNode("a.txt"), b = makeNode("b.txt"), c = makeNode("c.txt");
    old->adoptChildren({b});
    docs->adoptChildren({a, old});
    root->adoptChildren({docs, c});
    auto otherRoot = makeNode("root", true); // same name, another tree
    auto stranger = makeNode("a.txt");
    otherRoot->adoptChildren({stranger});

    {
        // The table's pointers own the nodes they name. The enclosing block drops them before the
        // resets further down, which could not free the tree otherwise.
        struct Case {
            const char* what;
            FileNodePtr node;
            FileNodePtr root;
            bool inTree;
        } before[] = {
            {"the root itself", root, root, true},
            {"a child", c, root, true},
            {"a grandchild", a, root, true},
            {"two levels down", b, root, true},
            {"below a folder given as the root", b, docs, true},
            {"an ancestor of the given root", docs, old, false},
            {"a node of another tree", stranger, root, false},
            {"the root of another tree", otherRoot, root, false},
        };
        for (const Case& k : before)
            EXPECT_EQ(isInTree(*k.node, *k.root), k.inTree) << k.what;
    }

    // Taken out of the tree by a file operation: the parent no longer lists it, its parent
    // link is cleared, and what lies below it goes with it.
    TreeMutator::remove(*old);
    EXPECT_FALSE(isInTree(*old, *root));
    EXPECT_FALSE(isInTree(*b, *root)) << "below a removed folder";
    EXPECT_TRUE(isInTree(*b, *old)) << "still in the removed subtree's own tree";
    EXPECT_TRUE(isInTree(*a, *root)) << "its sibling stays";

    // A tree that was freed, as on a rescan: its nodes' parents read none.
    root.reset();
    // The test's own pointer to docs must go too, or docs would outlive the root and a would still
    // have a parent.
    docs.reset();
    auto replacement = makeNode("root", true);
    EXPECT_FALSE(a->parent());
    // The replacement has the old root's name, so a match by name instead of identity would show
    // up here.
    EXPECT_FALSE(isInTree(*a, *replacement));
    EXPECT_FALSE(isInTree(*c, *replacement));
}

TEST(FileNode, IsInTreeWalksAChainOfTwoHundredThousandLevels) {
    FileNodePtr top = makeNode("top", true);
    const FileNodePtr leaf = growChain(*top, 200'000);
    const FileNodePtr firstLevel = top->children()[0];
    EXPECT_TRUE(isInTree(*leaf, *top));
    EXPECT_TRUE(isInTree(*leaf, *firstLevel));
    EXPECT_FALSE(isInTree(*firstLevel, *leaf));
    // A "no" is only known at the very top, so this walk passes all 200,000 levels.
    EXPECT_FALSE(isInTree(*leaf, *makeNode("elsewhere", true)));
}

// Nodes of one folder share the walk up: what was learnt about a folder on one node's way
// up (that it lies inside a given node, or not; which root is above it) must hold for the
// next node met below it, in whatever order the nodes come.
TEST(FileNode, OutermostNodesAndTreeRootsAnswerEachNodeAsIfWalkedAlone) {
    auto root = makeNode("r", true), a = makeNode("a", true), b = makeNode("b", true),
         c = makeNode("c", true);
    auto x = makeNode("x"), y = makeNode("y"), p = makeNode("p"), q = makeNode("q"), z = makeNode("z");
    // Resulting tree: r holds a and b, a holds x and y, b holds c and z, and c holds p and q.
    a->adoptChildren({x, y});
    c->adoptChildren({p, q});
    b->adoptChildren({c, z});
    root->adoptChildren({a, b});
    auto otherRoot = makeNode("r", true), stranger = makeNode("x");
    otherRoot->adoptChildren({stranger});
    auto loose = makeNode("loose");

    // p is met before the b that holds it; q later, below the folder the walk from p passed.
    const std::vector<FileNodePtr> given{x, p, b, y, q, stranger, loose, z, x};
    // p, q and z drop out because b is in the list, and the second x because the first is already
    // there. The rest keep the order in which they were given.
    EXPECT_EQ(outermostNodes(given), (std::vector<FileNodePtr>{x, b, y, stranger, loose}));
    EXPECT_EQ(outermostNodes(std::vector<FileNodePtr>{p, q, z, c}), (std::vector<FileNodePtr>{z, c}))
        << "a folder given last still holds what was met before it";
    // One answer per slot, repeats included. A node without a parent is its own root, and a null
    // entry stays null in its place.
    EXPECT_EQ(treeRoots(given),
              (std::vector<FileNodePtr>{root, root, root, root, root, otherRoot, loose, root, root}));
    EXPECT_EQ(treeRoots(std::vector<FileNodePtr>{nullptr, root}), (std::vector<FileNodePtr>{nullptr, root}));
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(treeRoot(given[i]), treeRoots(given)[i]) << "the one-node walk agrees, node " << i;

    // A chain two hundred thousand folders deep is walked without recursion.
    auto top = makeNode("top", true);
    const FileNodePtr deep = growChain(*top, 200'000);
    const FileNodePtr firstLevel = top->children()[0];
    EXPECT_EQ(treeRoots(std::vector<FileNodePtr>{deep, deep->parent(), firstLevel}),
              (std::vector<FileNodePtr>{top, top, top}));
    // The first level comes last in the list yet holds the other two, so it alone remains.
    EXPECT_EQ(outermostNodes(std::vector<FileNodePtr>{deep, deep->parent(), firstLevel}),
              (std::vector<FileNodePtr>{firstLevel}));
}

TEST(FileNode, SharesStorageStartsFalse) {
    auto n = makeNode("x", false, 10, 4096);
    EXPECT_FALSE(n->sharesStorage());
    n->setSharesStorage(true);
    EXPECT_TRUE(n->sharesStorage());
    // Setting the flag must leave both sizes as they were created.
    EXPECT_EQ(n->logicalSize(), 10);
    EXPECT_EQ(n->allocatedSize(), 4096);
}

} // namespace
} // namespace qv
