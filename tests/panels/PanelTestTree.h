#pragma once

// FileNode trees for the panel tests: the layout tests' files and folders, plus dates,
// scan roots and very deep chains.

#include "model/core/FileNode.h"
#include "support/LayoutTestTree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// A reference time for ages, and one day in seconds.
constexpr Timestamp kNow = 1'700'000'000;
constexpr double kDay = 86400;

struct NodeOptions {
    int64_t size = 0;
    std::optional<Timestamp> date;
    bool hidden = false;
    CloudStatus cloud = CloudStatus::notApplicable;
};

inline NodeOptions dated(Timestamp date, int64_t size = 1) {
    return {.size = size, .date = date};
}

inline FileNodePtr file(std::string_view name, NodeOptions o = {}) {
    auto f = file(name, o.size, o.hidden, o.cloud);
    f->setModificationDate(o.date);
    return f;
}

inline FileNodePtr folder(std::string_view name, std::vector<FileNodePtr> children, NodeOptions o) {
    auto f = folder(name, std::move(children), o.hidden);
    f->setModificationDate(o.date);
    return f;
}

// A scan root: its location is the folder's path; its name is the last component.
inline FileNodePtr scanRoot(std::string_view path, std::vector<FileNodePtr> children) {
    const size_t slash = path.rfind('/');
    std::string_view name = path == "/" ? path : path.substr(slash + 1);
    auto r = folder(name, std::move(children));
    r->cacheUrl(path);
    return r;
}

// A chain of `depth` folders with one file at the bottom, built without recursion.
inline FileNodePtr deepChain(size_t depth, int64_t fileSize) {
    FileNodePtr bottom = file("bottom.bin", fileSize);
    for (size_t i = 0; i < depth; ++i)
        bottom = folderOfSize("d", fileSize, {bottom});
    return bottom;
}

// Whether any node below `root` has a location stored on it, walked without recursion.
inline bool anyLocationCachedBelow(const FileNode& root) {
    std::vector<const FileNode*> stack{&root};
    while (!stack.empty()) {
        const FileNode* n = stack.back();
        stack.pop_back();
        for (const FileNodePtr& c : n->children()) {
            if (c->hasCachedUrl())
                return true;
            stack.push_back(c.get());
        }
    }
    return false;
}

} // namespace qv::test
