/*
 * Exercises tree nodes through their public calls: ids, kind labels, URLs, child lists and
 * lifetime. A parent owns its children while a child sees its parent through a weak link, so the
 * lifetime tests hold on to a child and watch parent() turn null. URLs come from walking that link
 * upwards until a cached URL or the top is reached. Two tests start threads, one to make nodes at
 * the same time and one to free a tree that is still being read.
 */
#include "model/FileNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qv {
namespace {

// Leaves cachedUrl unset, so url() on such a node has to work its path out from the parent chain.
FileNodePtr makeNode(std::string_view name, bool dir = false, int64_t logical = 0, int64_t allocated = 0) {
    return FileNode::create({.name = name, .isDirectory = dir, .logicalSize = logical, .allocatedSize = allocated});
}

TEST(FileNode, IdsRiseAcrossNodesAndAreNeverReused) {
    auto a = makeNode("a");
    auto b = makeNode("b");
    EXPECT_GT(a->id(), 0);
    EXPECT_EQ(b->id(), a->id() + 1);
    // Saved before both nodes are freed; an id recycled from either of them would fail the
    // comparison with c.
    int64_t last = b->id();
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
        threads.emplace_back([&ids, t] {
            // Each thread appends to its own inner list, and the outer vector was sized
            // beforehand, so no lock is needed.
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
    // Sorting the 8 × 5000 = 40,000 ids puts equal ones side by side, which is what adjacent_find
    // looks for.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was handed out twice";
    EXPECT_LE(all.back(), FileNode::lastIssuedID());
}

TEST(FileNode, KindLabelComesFromTheExtension) {
    struct Case {
        const char* name;
        bool dir;
        const char* label;
    } cases[] = {
        {"Photos.photoslibrary", true, "Folder"}, {"README", false, "File"},
        {"notes.txt", false, "TXT"},             {"archive.tar.gz", false, "GZ"},
        {"photo.jpeg", false, "JPEG"},           {".profile", false, "File"},
        {"trailing.", false, "File"},
    };
    // The directory flag beats the extension, only the part after the last dot counts
    // (archive.tar.gz gives GZ), and a leading or trailing dot alone makes no extension.
    for (const auto& c : cases)
        EXPECT_EQ(makeNode(c.name, c.dir)->kindLabel(), c.label) << c.name;
}

TEST(FileNode, UrlIsBuiltFromTheParentChainAndCachedOnTheWay) {
    auto root = FileNode::create({.name = "me", .isDirectory = true, .cachedUrl = "/home/me"});
    auto docs = makeNode("Documents", true);
    auto file = makeNode("a.txt");
    docs->adoptChildren({file});
    root->adoptChildren({docs});
    // Has to be checked before file->url(), because that call fills the cache of docs on its way
    // up.
    EXPECT_FALSE(docs->hasCachedUrl());
    EXPECT_EQ(file->url(), "/home/me/Documents/a.txt");
    EXPECT_TRUE(docs->hasCachedUrl());
    EXPECT_EQ(docs->url(), "/home/me/Documents");
}

TEST(FileNode, UrlOfTheFileSystemRootHasOneSeparator) {
    auto root = FileNode::create({.name = "/", .isDirectory = true, .cachedUrl = "/"});
    auto etc = makeNode("etc", true);
    root->adoptChildren({etc});
    // The root's URL already ends in a slash, so adding another one before the name would give
    // //etc.
    EXPECT_EQ(etc->url(), "/etc");
}

TEST(FileNode, NodeWithoutParentOrCacheResolvesUnderTheRoot) {
    EXPECT_EQ(makeNode("loose")->url(), "/loose");
}

TEST(FileNode, NamesKeepTheirRawBytes) {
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
    EXPECT_FALSE(child->parent());
    EXPECT_EQ(child->url(), "/child");
}

TEST(FileNode, RemoveChildUsesIdentityAndKeepsOrder) {
    auto p = makeNode("p", true);
    auto a = makeNode("a"), b = makeNode("b"), c = makeNode("c");
    p->adoptChildren({a, b, c});
    // b is still held here, so after the removal its address cannot belong to another node and the
    // second call must find nothing.
    EXPECT_TRUE(p->removeChild(b.get()));
    ASSERT_EQ(p->childCount(), 2u);
    EXPECT_EQ(p->children()[0], a);
    EXPECT_EQ(p->children()[1], c);
    EXPECT_FALSE(p->removeChild(b.get()));
}

TEST(FileNode, FreeingADeepChainDoesNotRecurse) {
    // Deeper than any stack could take with one frame per level.
    FileNodePtr top = makeNode("top", true);
    // A raw cursor is enough while building: the parent owns the next node once it is adopted.
    FileNode* cursor = top.get();
    for (int i = 0; i < 1'000'000; ++i) {
        auto next = makeNode("d", true);
        FileNode* raw = next.get();
        cursor->adoptChildren({std::move(next)});
        cursor = raw;
    }
    // Takes a reference to the deepest node while the chain still keeps it alive. If its parent is
    // gone after the reset, the release went down all the million levels.
    FileNodePtr leaf(cursor);
    top.reset();
    EXPECT_FALSE(leaf->parent());
}

TEST(FileNode, ParentReadsStaySafeWhileAnotherThreadFreesTheTree) {
    for (int round = 0; round < 50; ++round) {
        auto root = makeNode("r", true);
        std::vector<FileNodePtr> kids;
        for (int i = 0; i < 200; ++i)
            kids.push_back(makeNode("k", true));
        // Copied before kids is moved into the root, so these 50 outlive it.
        std::vector<FileNodePtr> held(kids.begin(), kids.begin() + 50);
        root->adoptChildren(std::move(kids));
        // The thread takes over the last reference to the root, so the tree is torn down there
        // while the loop below climbs from the held children. Their URLs are not compared, as the
        // parent may or may not be gone by then.
        std::thread freer([r = std::move(root)]() mutable { r.reset(); });
        for (auto& h : held)
            (void)h->url();
        freer.join();
        for (auto& h : held)
            EXPECT_FALSE(h->parent());
    }
}

TEST(FileNode, SharesStorageStartsFalse) {
    auto n = makeNode("x", false, 10, 4096);
    EXPECT_FALSE(n->sharesStorage());
    n->setSharesStorage(true);
    EXPECT_TRUE(n->sharesStorage());
    EXPECT_EQ(n->logicalSize(), 10);
    EXPECT_EQ(n->allocatedSize(), 4096);
}

} // namespace
} // namespace qv
