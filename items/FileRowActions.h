#pragma once

#include "model/core/FileNode.h"

#include <functional>

namespace qv {

// The file operations a row offers in its context menu. An empty action is left out of
// the menu.
struct FileRowActions {
    using NodeAction = std::function<void(const FileNodePtr&)>;

    NodeAction onAddFavorite;
    NodeAction onTrash;
    NodeAction onRemoveDownload;
    NodeAction onMoveTo;
    NodeAction onCopyTo;
};

} // namespace qv
