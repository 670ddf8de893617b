#pragma once

#include "map/MapSegment.h"
#include "model/core/FileNode.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <span>

namespace qv {

class FileRevealer;
class QuorvaViewModel;

// What the pointer does on the map, without any widget: hover, click, double click and
// the two information panels' open state. The handlers always work on the segments
// and size the view laid out last, never on a fresh layout; they change only the
// panels and the model's highlight, selection, free-space flag and focus.
class MapInteraction {
public:
    using SelectFile = std::function<void(const FileNodePtr&)>;

    // `revealer` may be null (Ctrl-click then reveals nothing); it must outlive this.
    MapInteraction(QuorvaViewModel& viewModel, SelectFile onSelectFile, FileRevealer* revealer);

    void setRevealer(FileRevealer* revealer) { revealer_ = revealer; }

    // The layout the handlers hit-test against.
    void setLayout(std::span<const MapSegment> segments, QSizeF size) {
        segments_ = segments;
        size_ = size;
    }

    // The pointer is over the map at `point`, or (none) has left it.
    void updateHover(std::optional<QPointF> point);
    // A click; `command` is the reveal modifier (Ctrl on Linux).
    void handleTap(QPointF point, bool command);
    void handleDoubleTap(QPointF point);
    // The click rules for a segment that was hit.
    void act(const MapSegment& segment, bool command);

    // The segment under `point` for the current mode: none in the sunburst's hole and in
    // the treemap's margin.
    const MapSegment* segmentAt(QPointF point) const;
    bool isInCenterHole(QPointF point) const;

    bool showingInaccessibleInfo() const { return showingInaccessibleInfo_; }
    const FileNodePtr& hiddenInfoParent() const { return hiddenInfoParent_; }
    void closePanels();
    // Called after either panel opened, closed or switched folder.
    std::function<void()> onPanelsChanged;

private:
    bool isTreemap() const;
    void setPanels(bool showingInaccessible, FileNodePtr hiddenParent);

    QuorvaViewModel& viewModel_;
    SelectFile onSelectFile_;
    FileRevealer* revealer_;
    std::span<const MapSegment> segments_;
    QSizeF size_;
    bool showingInaccessibleInfo_ = false;
    FileNodePtr hiddenInfoParent_;
};

} // namespace qv
