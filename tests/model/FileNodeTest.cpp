#include "model/FileNode.h"

#include <gtest/gtest.h>

#include <thread>

namespace qv {
namespace {

FileNodePtr makeNode(std::string_view name, bool dir = false, int64_t logical = 0, int64_t allocated = 0) {
    return FileNode::create({.name = name, .isDirectory = dir, .logicalSize = logical, .allocatedSize = allocated});
}

TEST(FileNode, IdsRiseAcrossNodesAndAreNeverReused) {
    auto a = makeNode("a");
    auto b = makeNode("b");
    EXPECT_GT(a->id(), 0);
    EXPECT_EQ(b->id(), a->id() + 1);
    int64_t last = b->id();
    a.reset();
    b.reset();
    EXPECT_GT(makeNode("c")->id(), last);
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
    EXPECT_FALSE(docs->hasCachedUrl());
    EXPECT_EQ(file->url(), "/home/me/Documents/a.txt");
    EXPECT_TRUE(docs->hasCachedUrl());
    EXPECT_EQ(docs->url(), "/home/me/Documents");
}

TEST(FileNode, UrlOfTheFileSystemRootHasOneSeparator) {
    auto root = FileNode::create({.name = "/", .isDirectory = true, .cachedUrl = "/"});
    auto etc = makeNode("etc", true);
    root->adoptChildren({etc});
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
    EXPECT_TRUE(p->removeChild(b.get()));
    ASSERT_EQ(p->childCount(), 2u);
    EXPECT_EQ(p->children()[0], a);
    EXPECT_EQ(p->children()[1], c);
    EXPECT_FALSE(p->removeChild(b.get()));
}

TEST(FileNode, FreeingADeepChainDoesNotRecurse) {
    // Deeper than any stack could take with one frame per level.
    FileNodePtr top = makeNode("top", true);
    FileNode* cursor = top.get();
    for (int i = 0; i < 1'000'000; ++i) {
        auto next = makeNode("d", true);
        FileNode* raw = next.get();
        cursor->adoptChildren({std::move(next)});
        cursor = raw;
    }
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
        std::vector<FileNodePtr> held(kids.begin(), kids.begin() + 50);
        root->adoptChildren(std::move(kids));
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
