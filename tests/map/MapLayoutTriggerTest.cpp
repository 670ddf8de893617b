/*
 * Feeds changed layout inputs to MapLayoutTrigger and checks what it asks for in return: a new
 * layout, closed panels, a cleared selection. The trigger remembers the inputs of the last call,
 * so each update is judged against the one before it and the order of calls matters. Without a
 * size that has area it asks for no layout, but still reacts to a change of focus.
 */
#include "map/MapLayoutTrigger.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// The starting point for both tests. Fields not set here keep their defaults, and the cases change
// them to other values.
MapLayoutInputs measured() {
    MapLayoutInputs inputs;
    inputs.size = QSizeF(400, 300);
    inputs.focusedID = 7;
    return inputs;
}

TEST(MapLayoutTrigger, EachLayoutInputRelaysOutAndOnlyFocusAndModeClosePanels) {
    struct Case {
        const char* what;
        std::function<void(MapLayoutInputs&)> change;
        bool closesPanels;
        bool clearsSelection;
    } cases[] = {
        {"size", [](MapLayoutInputs& i) { i.size = QSizeF(500, 300); }, false, false},
        {"focus", [](MapLayoutInputs& i) { i.focusedID = 8; }, true, true},
        {"focus cleared", [](MapLayoutInputs& i) { i.focusedID.reset(); }, true, true},
        {"tree revision", [](MapLayoutInputs& i) { i.treeRevision = 1; }, false, false},
        {"mode", [](MapLayoutInputs& i) { i.visualizationMode = 1; }, true, false},
        {"free space", [](MapLayoutInputs& i) { i.showFreeSpace = true; }, false, false},
        {"threshold", [](MapLayoutInputs& i) { i.smallerObjectsThreshold = 0.01; }, false, false},
        {"grouping", [](MapLayoutInputs& i) { i.groupHiddenItems = false; }, false, false},
    };
    for (const Case& c : cases) {
        // A new trigger for each case, already holding the starting inputs, so that the reaction
        // can only come from the one field changed.
        MapLayoutTrigger trigger(measured());
        MapLayoutInputs next = measured();
        c.change(next);
        const MapLayoutReaction reaction = trigger.update(next);
        EXPECT_TRUE(reaction.relayout) << c.what;
        EXPECT_EQ(reaction.closePanels, c.closesPanels) << c.what;
        EXPECT_EQ(reaction.clearSelection, c.clearsSelection) << c.what;
        // The same values again are no change.
        const MapLayoutReaction again = trigger.update(next);
        EXPECT_FALSE(again.relayout || again.closePanels || again.clearSelection) << c.what;
    }
}

TEST(MapLayoutTrigger, NothingHappensUntilThereIsASizeWithArea) {
    MapLayoutInputs unmeasured = measured();
    unmeasured.size.reset();
    MapLayoutTrigger trigger(unmeasured);
    EXPECT_FALSE(trigger.canLayOut());

    // A focus change before the first size closes the panels but lays nothing out.
    MapLayoutInputs next = unmeasured;
    next.focusedID = 9;
    MapLayoutReaction reaction = trigger.update(next);
    EXPECT_FALSE(reaction.relayout);
    EXPECT_TRUE(reaction.closePanels);

    // A collapsed view stores its size and keeps the old segments.
    next.size = QSizeF(0, 300);
    // A width of 0 has no area. The size is stored all the same, so later changes are compared
    // with the collapsed size.
    EXPECT_FALSE(trigger.update(next).relayout);
    ASSERT_TRUE(trigger.inputs().size.has_value());
    EXPECT_EQ(*trigger.inputs().size, QSizeF(0, 300));
    next.treeRevision = 4;
    EXPECT_FALSE(trigger.update(next).relayout);

    next.size = QSizeF(400, 300);
    // The new tree revision was already taken in while the view was collapsed; the return to a
    // usable size is what brings the layout up to date.
    EXPECT_TRUE(trigger.update(next).relayout);
}

} // namespace
} // namespace qv
