#pragma once

#include "map/DisplayChild.h"
#include "map/MapSegment.h"
#include "map/MapStyle.h"
#include "model/core/FileNode.h"
#include "model/core/SpaceAccounting.h"

#include <QRectF>

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qv {

// Present only when the focused node is the scan root of a whole volume: the engines
// then add the space the scan could not reach and, when asked, the free space.
struct VolumeContext {
    SpaceAccounting accounting;
    bool showFreeSpace = false;

    friend bool operator==(const VolumeContext&, const VolumeContext&) = default;
};

// The one operation both map layouts share. A fresh engine is built for every layout;
// engines keep no state between calls and change no node.
class QuorvaLayoutEngine {
public:
    QuorvaLayoutEngine() = default;
    QuorvaLayoutEngine(double threshold, bool groupHidden, const MapStyle& mapStyle)
        : smallerObjectsThreshold(threshold), groupHiddenItems(groupHidden), style(mapStyle) {}
    virtual ~QuorvaLayoutEngine() = default;

    // Lays out `node` (the focused node) in `rect` (points). The result is in drawing
    // order: later segments lie on top, hit tests take the first match. A null node
    // gives no segments.
    virtual std::vector<MapSegment> layout(const FileNodePtr& node,
                                           const std::optional<VolumeContext>& volumeContext,
                                           const QRectF& rect) const = 0;

    // Fraction of a parent's allocated size below which children merge into the
    // parent's smaller-objects aggregate (the setting smallerObjectsThresholdPercent).
    double smallerObjectsThreshold = 0;
    // Merge small hidden children into a hidden-items aggregate (setting groupHiddenItems).
    bool groupHiddenItems = true;
    MapStyle style = kMapStyle;
};

// Map from each node (by identity) to its position in `children`, from 0; a node
// listed twice keeps its later position.
std::unordered_map<const FileNode*, int> topLevelIndexMap(std::span<const FileNodePtr> children);

// What both engines work out about the focused node before laying it out: the tree's
// root, how many hues the top level uses, and which hue the focused branch has.
//
// The top-level list is the tree root's children that are not hidden and hold at least
// `threshold` × max(root size, 1) bytes, largest first (stable). It is never built as a
// whole: only its length and single positions are needed, and the root of a big scan
// can have very many children.
struct LayoutFocus {
    FileNodePtr treeRoot;
    int topLevelCount = 1;  // entries of the top-level list, at least 1 (see countAtRoot)
    int focusHueIndex = 0;  // position of the focused branch in the top-level list
    bool isRoot = false;    // the focused node is the tree root
    double topLevelCut = 0; // threshold × max(root size, 1)

    // With countAtRoot false and the focused node being the root, topLevelCount is left
    // at 1 without visiting the root's children: the engines need it there only for a
    // volume ring, whose pass over the children counts it (topLevelPositions).
    static LayoutFocus resolve(const FileNodePtr& focused, double threshold, bool countAtRoot = true);

    // Whether `child` of the tree root is on the top-level list.
    bool isTopLevel(const FileNode& child) const;
    // Position of `child` in the top-level list, 0 when it is not on it. Linear in the
    // root's child count; for many lookups use topLevelPositions.
    int topLevelPosition(const FileNode& child) const;
};

// Positions in the top-level list for `sortedRootChildren`: children of the tree root,
// sorted largest first with equal sizes in stored order, that include every entry of
// the top-level list (the root's display children do). Entry k is the position of
// sortedRootChildren[k], 0 for children not on the list. `topLevelCount`, when given,
// receives the list's length (at least 1).
std::vector<int> topLevelPositions(const LayoutFocus& focus,
                                   std::span<const FileNode* const> sortedRootChildren,
                                   int* topLevelCount = nullptr);

// Largest first, equal sizes in stored order.
void sortLargestFirst(std::vector<SizedChild>& children);
// The nodes of `children`, in their order.
std::vector<const FileNode*> nodesOf(const std::vector<SizedChild>& children);

// A volume root as both layouts show it: every child that is not a grouped small hidden
// one, however small, then the summaries after them. A summary of less than a byte is not
// drawn and reads 0 here.
struct VolumeEntries {
    std::vector<SizedChild> children; // largest first, equal sizes in stored order
    int64_t childSum = 0;             // their allocated sizes, summed
    size_t nodeEntryCount = 0;        // how many they are
    int64_t hidden = 0;               // the grouped small hidden children
    int64_t inaccessible = 0;         // the space in use the scan did not reach
    int64_t freeSpace = 0;            // the volume's free space, when it is shown
};
VolumeEntries collectVolumeEntries(const FileNode& focused, const VolumeContext& context, bool groupHidden);

} // namespace qv
