#pragma once

// Small trees and the two stores for the tests of the item widgets and of the views that
// show them (the folder list, the panels), built in memory: no file is read.

#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/FileNode.h"

#include <QTemporaryDir>

#include <memory>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

struct NodeShape {
    std::string name;
    int64_t allocatedSize = 0;
    bool isDirectory = false;
    bool isHidden = false;
    std::optional<Timestamp> modificationDate = std::nullopt;
    CloudStatus cloudStatus = CloudStatus::notApplicable;
    bool isRestricted = false;
    bool sharesStorage = false;
    std::optional<int64_t> logicalSize = std::nullopt;
};

inline FileNodePtr makeNode(const NodeShape& shape) {
    FileNodePtr node = FileNode::create({
        .name = shape.name,
        .isDirectory = shape.isDirectory,
        .logicalSize = shape.logicalSize.value_or(shape.allocatedSize),
        .allocatedSize = shape.allocatedSize,
        .cloudStatus = shape.cloudStatus,
        .isHidden = shape.isHidden,
        .isRestricted = shape.isRestricted,
        .modificationDate = shape.modificationDate,
    });
    node->setSharesStorage(shape.sharesStorage);
    return node;
}

// A folder at `location` (raw path) holding `children`; its allocated size is theirs summed
// unless `allocatedSize` is given.
inline FileNodePtr makeFolder(const std::vector<NodeShape>& children,
                              std::optional<int64_t> allocatedSize = {},
                              std::string_view location = "/fixture/folder") {
    std::vector<FileNodePtr> nodes;
    int64_t sum = 0;
    for (const NodeShape& shape : children) {
        nodes.push_back(makeNode(shape));
        sum += shape.allocatedSize;
    }
    const std::string_view name = location.substr(location.rfind('/') + 1);
    FileNodePtr folder = FileNode::create({
        .name = name,
        .isDirectory = true,
        .logicalSize = allocatedSize.value_or(sum),
        .allocatedSize = allocatedSize.value_or(sum),
        .cachedUrl = location,
    });
    folder->adoptChildren(std::move(nodes));
    return folder;
}

inline std::vector<FileNodePtr> childrenOf(const FileNodePtr& folder) {
    auto span = folder->children();
    return {span.begin(), span.end()};
}

inline std::vector<std::string> namesOf(const std::vector<FileNodePtr>& nodes) {
    std::vector<std::string> names;
    for (const FileNodePtr& n : nodes)
        names.emplace_back(n->name());
    return names;
}

// The two stores every row widget reads, the settings over a file of their own.
struct Stores {
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings =
        std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
    CleanupListStore cleanup;

    bool isListed(const FileNodePtr& node) const { return cleanup.includedIDs().count(node->id()) > 0; }
};

} // namespace qv::test
