#pragma once

// Helpers shared by the scan engine tests: temporary folders, capturing stdout, and
// walking a finished tree.

#include "model/core/BulkDirectoryReader.h"
#include "model/core/FileNode.h"
#include "model/core/ScanBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv::test {

inline void writeFile(const std::string& path, size_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string data(bytes, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);
}

inline void makeDir(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

inline int64_t allocatedOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return int64_t(st.st_blocks) * 512;
}

// A small tree with the cases a scan must get right: three hard links to one file, an
// "._" file (a plain file here, whatever it stood for where it was made), dot files, a
// symbolic link to a folder, a FIFO, a name that is not UTF-8, an empty folder and a few
// levels of subfolders. 18 nodes.
constexpr int kFixtureNodeCount = 18;
constexpr const char* kFixtureBadName = "bad\xff\xfe.txt";

inline void makeFixtureTree(const TempDir& dir) {
    writeFile(dir / "a.txt", 1000);
    writeFile(dir / ".profile", 10);
    writeFile(dir / "._x", 5);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    writeFile(dir / kFixtureBadName, 20);
    makeDir(dir / "empty");
    makeDir(dir / "links");
    writeFile(dir / "links/h1", 5000);
    ASSERT_EQ(::link((dir / "links/h1").c_str(), (dir / "links/h2").c_str()), 0);
    ASSERT_EQ(::link((dir / "links/h1").c_str(), (dir / "links/h3").c_str()), 0);
    makeDir(dir / "sub");
    writeFile(dir / "sub/b.bin", 10000);
    makeDir(dir / "sub/deeper");
    writeFile(dir / "sub/deeper/c.dat", 5);
    makeDir(dir / ".hiddendir");
    writeFile(dir / ".hiddendir/d", 1);
    ASSERT_EQ(::symlink("sub", (dir / "linkToDir").c_str()), 0);
}

// Sends stdout to a temporary file until finish(), which returns what was written.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture() { finish(); }

    std::string finish() {
        if (!file_)
            return text_;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            text_.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
        return text_;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
    std::string text_;
};

// What one scan left behind: its result (no root when it was cancelled) and what it
// printed. stdout is given back before the caller's assertions run, so their messages
// are not swallowed.
struct CapturedScan {
    ScanResult result;
    bool cancelled = false;
    std::string printed;
};

inline CapturedScan scanCapturingStdout(ScanBackend& engine, const std::string& root,
                                        const CancellationToken& token = CancellationToken()) {
    CapturedScan out;
    StdoutCapture capture;
    try {
        out.result = engine.scan(root, token);
    } catch (const ScanCancelled&) {
        out.cancelled = true;
    }
    out.printed = capture.finish();
    return out;
}

// Every node of the tree, the root first, without recursion.
inline std::vector<const FileNode*> allNodes(const FileNode& root) {
    std::vector<const FileNode*> out{&root};
    for (size_t i = 0; i < out.size(); ++i) {
        for (const FileNodePtr& c : out[i]->children())
            out.push_back(c.get());
    }
    return out;
}

inline const FileNode* childNamed(const FileNode& parent, std::string_view name) {
    for (const FileNodePtr& c : parent.children()) {
        if (c->name() == name)
            return c.get();
    }
    return nullptr;
}

inline std::vector<std::string> childNames(const FileNode& parent) {
    std::vector<std::string> names;
    for (const FileNodePtr& c : parent.children())
        names.emplace_back(c->name());
    return names;
}

struct LeafTotals {
    int64_t logical = 0;
    int64_t allocated = 0;
};

inline LeafTotals leafTotals(const FileNode& root) {
    LeafTotals t;
    for (const FileNode* n : allNodes(root)) {
        if (n->childCount() == 0) {
            t.logical += n->logicalSize();
            t.allocated += n->allocatedSize();
        }
    }
    return t;
}

// The bytes a folder takes itself that a scan counts in its allocated size: none in a
// tree that exists only in memory; on disk the folder's own blocks, unless it is
// restricted (its content is not all known, so neither are its blocks counted).
using OwnBlocks = int64_t (*)(const FileNode&);
inline int64_t noOwnBlocks(const FileNode&) {
    return 0;
}
inline int64_t ownBlocksOnDisk(const FileNode& n) {
    struct stat st {};
    if (!n.isDirectory() || n.isRestricted() || ::lstat(n.url().c_str(), &st) != 0)
        return 0;
    return int64_t(st.st_blocks) * 512;
}

// What the folders that have children take themselves, over the whole tree.
inline int64_t ownBlocksOfFolders(const FileNode& root, OwnBlocks own) {
    int64_t total = 0;
    for (const FileNode* n : allNodes(root))
        if (n->childCount() > 0)
            total += own(*n);
    return total;
}

// Every folder that has children holds the sums of its children, plus its own blocks in
// its allocated size.
inline void expectFolderSumsHold(const FileNode& root, OwnBlocks own = noOwnBlocks) {
    for (const FileNode* n : allNodes(root)) {
        if (n->childCount() == 0)
            continue;
        int64_t logical = 0, allocated = own(*n);
        for (const FileNodePtr& c : n->children()) {
            logical += c->logicalSize();
            allocated += c->allocatedSize();
            EXPECT_EQ(c->parent().get(), n) << c->name();
        }
        EXPECT_EQ(n->logicalSize(), logical) << n->url();
        EXPECT_EQ(n->allocatedSize(), allocated) << n->url();
    }
}

// A directory tree that exists only in memory, read through the bulk engine's reader
// hook. Paths map to their listings; a path without a listing cannot be opened. Entries
// named as untouched come back as the reader gives them: name and type only.
struct VirtualTree {
    std::map<std::string, std::vector<BulkEntry>> listings;

    BulkListing operator()(const std::string& path, std::span<const std::string> untouched = {}) const {
        auto it = listings.find(path);
        if (it == listings.end())
            throw BulkParserError(BulkParserError::Kind::openFailed, ENOENT);
        BulkListing listing;
        for (const BulkEntry& e : it->second) {
            if (std::find(untouched.begin(), untouched.end(), e.name) != untouched.end())
                listing.untouched.push_back({.name = e.name, .objType = e.objType});
            else
                listing.entries.push_back(e);
        }
        return listing;
    }
};

inline BulkEntry fileEntry(std::string name, int64_t logical, int64_t allocated) {
    BulkEntry e;
    e.name = std::move(name);
    e.objType = 1;
    e.logicalSize = logical;
    e.allocatedSize = allocated;
    e.linkCount = 1;
    e.fileID = 1000;
    return e;
}

inline BulkEntry dirEntry(std::string name) {
    BulkEntry e;
    e.name = std::move(name);
    e.objType = 2;
    return e;
}

// The figures of the bulk engine's summary line, or a failed assertion when the text is
// anything but exactly that one line.
struct BulkSummary {
    long items = -1, restricted = -1, mountSkipped = -1, sharedStreams = -1;
};

inline BulkSummary parseBulkSummary(const std::string& text) {
    static const std::regex line(R"(\[BulkScanEngine\] scan complete: (\d+) items in \d+\.\ds, 0 cloud IPC )"
                                 R"(queries, (\d+) restricted, (\d+) mount-skipped, (\d+) shared streams\n)");
    std::smatch m;
    BulkSummary s;
    EXPECT_TRUE(std::regex_match(text, m, line)) << text;
    if (m.size() == 5) {
        s.items = std::stol(m[1]);
        s.restricted = std::stol(m[2]);
        s.mountSkipped = std::stol(m[3]);
        s.sharedStreams = std::stol(m[4]);
    }
    return s;
}

} // namespace qv::test
