#pragma once

#include "model/FileNode.h"
#include "panels/JunkSort.h"
#include "panels/SystemJunkViewModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace qv {

class CleanupListStore;

// What clicks in the panels' rows do to the cleanup list. Pure rules over the rows and the
// list, so they are tested without a display; the views read the modifier keys at the click
// and call them.

// The modifier keys of a click (Ctrl stands for the other platform's Command key).
struct ClickModifiers {
    bool shift = false;
    bool command = false;
};

// Whether a row's node may go on the cleanup list (the hidden-items rule, and for the junk
// rows also that the node still stands in the classified tree).
using CleanupEligibility = std::function<bool(const FileNode&)>;

// Puts the node on the list, or takes it off when it is there.
void toggleCleanupMembership(const FileNodePtr& node, CleanupListStore& store);

// A box standing for several rows: when it reads full (`isFull`) its eligible rows come off
// the list, otherwise the eligible ones not yet on it are added, in row order. Ineligible
// rows are never touched. One announcement of the list either way.
void toggleCleanupGroup(std::span<const FileNodePtr> rows, bool isFull, CleanupListStore& store,
                        const CleanupEligibility& eligible);

// A click on a row of a flat list (the Biggest Files names): Shift with an anchor that is
// among the rows adds every eligible row from the anchor to the clicked one, both included,
// removes nothing and keeps the anchor; otherwise Ctrl flips the clicked row and keeps the
// anchor; otherwise a plain click flips it and makes it the anchor. An ineligible row is left
// alone and does not become the anchor.
void applyListClick(std::span<const FileNodePtr> rows, size_t clicked, ClickModifiers modifiers,
                    std::optional<int64_t>& anchor, CleanupListStore& store,
                    const CleanupEligibility& eligible);

// A click on a System Junk row: Shift with an anchor in the clicked row's section adds the
// eligible rows between them in the section's display order (`order`), both included, and
// keeps the anchor; Shift with an anchor elsewhere, or none there, flips the clicked row and
// makes it the anchor. Otherwise Ctrl flips the row and keeps the anchor; a plain click flips
// it and makes it the anchor, also when the row itself may not go on the list.
void applyJunkRowClick(std::span<const SystemJunkViewModel::CategoryGroup> groups, JunkSortOrder order,
                       const FileNodePtr& clicked, ClickModifiers modifiers, std::optional<int64_t>& anchor,
                       CleanupListStore& store, const CleanupEligibility& eligible);

} // namespace qv
