/*
 * Turns pointer positions into changes of the model and of the two panels' open state. Points are
 * resolved against the segments and size last given to setLayout(); the segments are held as a
 * view, so their storage must stay alive between calls. Panel changes go through setPanels(), the
 * one place that fires onPanelsChanged.
 */
#include "map/MapInteraction.h"

#include "map/MapHitTest.h"
#include "map/QuorvaViewModel.h"
#include "platform/qt/FileRevealer.h"

#include <utility>

namespace qv {

MapInteraction::MapInteraction(QuorvaViewModel& viewModel, SelectFile onSelectFile, FileRevealer* revealer)
    : viewModel_(viewModel), onSelectFile_(std::move(onSelectFile)), revealer_(revealer) {}

bool MapInteraction::isTreemap() const {
    return viewModel_.visualizationMode() == QuorvaViewModel::VisualizationMode::treemap;
}

bool MapInteraction::isInCenterHole(QPointF point) const {
    return !isTreemap() && isInSunburstHole(point, QRectF(QPointF(0, 0), size_));
}

const MapSegment* MapInteraction::segmentAt(QPointF point) const {
    if (isTreemap())
        return treemapSegmentAt(segments_, point);
    // Tested before the rings, whose inclusive inner edge could otherwise claim a point at the
    // hole's border.
    if (isInCenterHole(point))
        return nullptr;
    return sunburstSegmentAt(segments_, point, QRectF(QPointF(0, 0), size_));
}

void MapInteraction::updateHover(std::optional<QPointF> point) {
    if (!point) {
        if (viewModel_.highlightedNodeID())
            viewModel_.setHighlightedNodeID(std::nullopt);
        return;
    }
    const MapSegment* segment = segmentAt(*point);
    const std::optional<int64_t> id = segment ? segment->highlightID() : std::nullopt;
    if (id != viewModel_.highlightedNodeID())
        viewModel_.setHighlightedNodeID(id);
}

void MapInteraction::handleTap(QPointF point, bool command) {
    if (isInCenterHole(point)) {
        closePanels();
        // At the root there is nothing to go up to, so a click toggles free space instead, and
        // only for a volume-rooted source.
        if (viewModel_.focusedNode() == viewModel_.rootNode()) {
            if (viewModel_.isVolumeRootedSource())
                viewModel_.setShowFreeSpace(!viewModel_.showFreeSpace());
        } else {
            viewModel_.focusParent();
        }
        return;
    }
    if (const MapSegment* segment = segmentAt(point))
        act(*segment, command);
    else
        closePanels();
}

void MapInteraction::act(const MapSegment& segment, bool command) {
    if (segment.isInaccessibleSpace) {
        setPanels(!showingInaccessibleInfo_, nullptr);
        return;
    }
    if (segment.isHiddenAggregate) {
        // A second click on the same aggregate passes null and closes its panel; another folder's
        // aggregate switches to that folder. Passing false here, and null in the branch above,
        // keeps the two panels from being open together.
        setPanels(false, hiddenInfoParent_ == segment.node ? nullptr : segment.node);
        return;
    }
    setPanels(false, nullptr);
    if (segment.isFreeSpace || segment.isGroupedSmallerObjects || !segment.node)
        return;
    // Copies: the callbacks below may replace the layout this segment belongs to.
    const FileNodePtr node = segment.node;
    // A reveal click leaves the map selection as it was, and does nothing without a revealer.
    if (command) {
        if (revealer_)
            revealer_->reveal(node->url());
        return;
    }
    viewModel_.setMapSelectionID(node->id());
    if (onSelectFile_)
        onSelectFile_(node);
}

void MapInteraction::handleDoubleTap(QPointF point) {
    const MapSegment* segment = segmentAt(point);
    if (!segment || !segment->isNodeSegment() || !segment->node)
        return;
    const FileNodePtr node = segment->node;
    closePanels();
    if (node->isDirectory())
        viewModel_.focus(node);
}

void MapInteraction::closePanels() {
    setPanels(false, nullptr);
}

void MapInteraction::setPanels(bool showingInaccessible, FileNodePtr hiddenParent) {
    // Leaving early keeps onPanelsChanged from firing when nothing changed. Both fields are set
    // before it runs, so the callback reads the new state.
    if (showingInaccessible == showingInaccessibleInfo_ && hiddenParent == hiddenInfoParent_)
        return;
    showingInaccessibleInfo_ = showingInaccessible;
    hiddenInfoParent_ = std::move(hiddenParent);
    if (onPanelsChanged)
        onPanelsChanged();
}

} // namespace qv
