/*
 * Builds small scan trees from flat lists of paths, and a sidebar that sees no mounted volumes.
 * TestTree first works out which paths are folders, then makes the nodes from the bottom up, so
 * that a folder's sizes are the sums of its children's. It also keeps its nodes in a map by path,
 * apart from the tree itself, so a test can still look up an item after an operation has taken it
 * out. The sidebar helpers need a folder that belongs to the test, since they create it and write
 * a file into it.
 */
#pragma once

// Shared pieces of the main window's tests: a file layer that records what it is asked to
// do (support/FakeFileOperations.h), in-memory trees addressed by path, and a sidebar model
// that reads nothing of the machine's mounts.

#include "model/SidebarViewModel.h"
#include "model/core/FileNode.h"
#include "platform/FileOperations.h"
#include "support/FakeFileOperations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

// One item of a test tree, by its path under the root ("a/a1"). Folders are made for every
// path that has items below it, or that ends in "/".
struct ItemShape {
    std::string path;
    int64_t size = 0; // logical and allocated, unless allocated is given
    // Negative means not given, which leaves 0 free as a real answer: a placeholder has a size but
    // takes no room on disk.
    int64_t allocated = -1;
    CloudStatus cloud = CloudStatus::notApplicable;
    bool sharesStorage = false;
    bool hidden = false;
};

class TestTree {
public:
    TestTree(std::string rootPath, const std::vector<ItemShape>& items) : rootPath_(std::move(rootPath)) {
        std::map<std::string, const ItemShape*> shapes;
        // The empty path is the root, which is a folder even when no items are given.
        std::set<std::string> folders{""};
        for (const ItemShape& item : items) {
            std::string path = item.path;
            const bool isFolder = !path.empty() && path.back() == '/';
            if (isFolder)
                path.pop_back();
            // Points into the caller's vector, so this map must not outlive the constructor. If a
            // path occurs twice, the later item wins.
            shapes[path] = &item;
            if (isFolder)
                folders.insert(path);
            // "a/deep/d1" adds "a" and "a/deep".
            for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
                folders.insert(path.substr(0, at));
        }
        // build() finds children by going through the shapes, so a folder that is merely implied
        // needs an entry there too, or it would be left out with its contents.
        for (const std::string& f : folders)
            if (!f.empty() && !shapes.count(f))
                shapes[f] = nullptr;
        root_ = build("", folders, shapes);
    }

    const FileNodePtr& root() const { return root_; }
    const std::string& rootPath() const { return rootPath_; }
    // Throws std::out_of_range for a path the tree was not built with, so a typing error in a test
    // fails at once.
    FileNodePtr operator[](const std::string& path) const { return nodes_.at(path); }
    std::string pathOf(const std::string& relative) const { return rootPath_ + "/" + relative; }

private:
    FileNodePtr build(const std::string& path, const std::set<std::string>& folders,
                      const std::map<std::string, const ItemShape*>& shapes) {
        // Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole path is the
        // name.
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string rootName = rootPath_.substr(rootPath_.rfind('/') + 1);
        const auto shapeIt = shapes.find(path);
        const ItemShape* shape = shapeIt == shapes.end() ? nullptr : shapeIt->second;
        const bool isFolder = folders.count(path) != 0;
        std::vector<FileNodePtr> children;
        int64_t logical = 0, allocated = 0;
        if (isFolder) {
            for (const auto& [childPath, childShape] : shapes) {
                // For "a", "a/a1" is direct; "a/deep/d1" has a further slash and "abc" lacks the
                // prefix "a/".
                const bool direct = path.empty()
                                        ? childPath.find('/') == std::string::npos && !childPath.empty()
                                        : childPath.size() > path.size() + 1 &&
                                              childPath.compare(0, path.size() + 1, path + "/") == 0 &&
                                              childPath.find('/', path.size() + 1) == std::string::npos;
                if (!direct)
                    continue;
                FileNodePtr child = build(childPath, folders, shapes);
                // A folder takes its sizes from here; sizes given in its own shape are not used.
                logical += child->logicalSize();
                allocated += child->allocatedSize();
                children.push_back(child);
            }
        } else if (shape) {
            logical = shape->size;
            allocated = shape->allocated >= 0 ? shape->allocated : shape->size;
        }
        FileNodePtr node =
            FileNode::create({.name = path.empty() ? std::string_view(rootName) : std::string_view(name),
                              .isDirectory = isFolder,
                              .logicalSize = logical,
                              .allocatedSize = allocated,
                              .cloudStatus = shape ? shape->cloud : CloudStatus::notApplicable,
                              .isHidden = shape && shape->hidden,
                              .cachedUrl = path.empty() ? std::string_view(rootPath_) : std::string_view()});
        if (shape && shape->sharesStorage)
            node->setSharesStorage(true);
        if (isFolder)
            node->adoptChildren(std::move(children));
        nodes_[path] = node;
        return node;
    }

    std::string rootPath_;
    FileNodePtr root_;
    std::map<std::string, FileNodePtr> nodes_;
};

// A sidebar over an empty mount table and a favourites file, both in `folder`.
inline SidebarViewModel::Environment isolatedSidebarEnvironment(const QString& folder) {
    QDir().mkpath(folder);
    QFile table(folder + QStringLiteral("/mountinfo"));
    // Opening for writing creates the file or empties it, so the mount table exists and lists
    // nothing.
    table.open(QIODevice::WriteOnly);
    table.close();
    SidebarViewModel::Environment environment;
    environment.favoritesFolder = folder;
    environment.mountTable.mountInfo = QFile::encodeName(folder + QStringLiteral("/mountinfo")).toStdString();
    environment.listVolumes = [] { return std::vector<MountedVolume>{}; };
    environment.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    return environment;
}

inline std::unique_ptr<SidebarViewModel> makeIsolatedSidebar(const QString& folder) {
    return std::make_unique<SidebarViewModel>(isolatedSidebarEnvironment(folder));
}

} // namespace qv::test
