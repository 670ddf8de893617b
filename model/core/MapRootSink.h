#pragma once

#include "model/core/FileNode.h"
#include "model/core/SpaceAccounting.h"

#include <optional>
#include <vector>

namespace qv {

// What the scan coordinator needs of the map's model: hand it a tree, clear it, and see
// which nodes it holds. The map's model lives in a higher layer and implements this, so
// the coordinator can drive it without the model layer depending on the map.
//
// Called on the GUI thread only.
class MapRootSink {
public:
    virtual ~MapRootSink() = default;

    // The root of the tree the map shows; none while the map is empty.
    virtual const FileNodePtr& rootNode() const = 0;
    // Shows `root` as the new tree, focused on its root, with a fresh history.
    virtual void setRoot(FileNodePtr root, std::optional<SpaceAccounting> accounting,
                         bool isVolumeRooted) = 0;
    // Empties the map: no root, no focus. History and accounting stay.
    virtual void clearRoot() = 0;
    // Every node reference the map holds (root, focus, history). A caller that is about
    // to replace the tree keeps these so the old tree's last references are not dropped
    // on the GUI thread.
    virtual std::vector<FileNodePtr> heldNodes() const = 0;
};

} // namespace qv
