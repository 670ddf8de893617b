/*
 * Diffs new layout inputs against the stored ones and reports what must follow.
 */
#include "map/MapLayoutTrigger.h"

namespace qv {

MapLayoutReaction MapLayoutTrigger::update(const MapLayoutInputs& now) {
    MapLayoutReaction reaction;
    if (now == inputs_)
        return reaction;
    reaction.closePanels =
        now.focusedID != inputs_.focusedID || now.visualizationMode != inputs_.visualizationMode;
    reaction.clearSelection = now.focusedID != inputs_.focusedID;
    // Stored after the comparisons above, which need the old values, and before canLayOut(), which
    // reads the new size.
    inputs_ = now;
    reaction.relayout = canLayOut();
    return reaction;
}

bool MapLayoutTrigger::canLayOut() const {
    return inputs_.size && inputs_.size->width() > 0 && inputs_.size->height() > 0;
}

} // namespace qv
