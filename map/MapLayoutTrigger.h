#pragma once

#include <QSizeF>

#include <cstdint>
#include <optional>

namespace qv {

// Everything a map layout depends on. The map lays its segments out again only when
// one of these changes, never for anything else (a new root alone, the accounting,
// hover, selection or the cleanup list).
struct MapLayoutInputs {
    std::optional<QSizeF> size; // none until the view has been measured
    std::optional<int64_t> focusedID;
    int64_t treeRevision = 0;
    int visualizationMode = 0;
    bool showFreeSpace = false;
    double smallerObjectsThreshold = 0;
    bool groupHiddenItems = true;

    friend bool operator==(const MapLayoutInputs&, const MapLayoutInputs&) = default;
};

// What the view does after the inputs moved on.
struct MapLayoutReaction {
    bool relayout = false;       // lay the focused node out again for the current size
    bool closePanels = false;    // the focus or the visualization mode changed
    bool clearSelection = false; // the focus changed: forget the node clicked last
};

// Compares each new set of inputs with the last one seen. The view feeds it from every
// change notification of the model and the settings and from resizes; notifications
// that leave the inputs as they were (the focus setter notifies also for the same node)
// lead to nothing.
class MapLayoutTrigger {
public:
    explicit MapLayoutTrigger(const MapLayoutInputs& initial) : inputs_(initial) {}

    MapLayoutReaction update(const MapLayoutInputs& now);

    const MapLayoutInputs& inputs() const { return inputs_; }
    // A layout needs a measured size with positive width and height; until then (and
    // while the view is collapsed to nothing) the previous segments stay.
    bool canLayOut() const;

private:
    MapLayoutInputs inputs_;
};

} // namespace qv
