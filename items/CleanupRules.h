#pragma once

// The rules every list follows when rows go on the cleanup list or come off it: who may be
// added, what a checkbox standing for several rows shows, what a click with modifiers does,
// and what such a checkbox does when clicked. Plain functions over the store, so each list
// (the folder list and the panels) applies the same rules and tests need no widgets.
//
// Eligibility gates adding only: a node that is on the list can always be taken off, also
// a hidden one listed while hidden files were allowed and the setting was turned off since
// (it would otherwise stay queued for the Trash with no way to take it off from its row).
//
// Several rows are added or removed in one batch, so the store announces once per click
// and views recompute their check states once, not once per row.

#include "model/core/FileNode.h"

#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace qv {

class CleanupListStore;
class SettingsStore;

// A node may be put on the cleanup list (and offered "Move to Trash") when it is not hidden
// or hidden files are allowed.
bool isEligibleForCleanup(const FileNode& node, bool allowDeletingHiddenFiles);
bool isEligibleForCleanup(const FileNode& node, const SettingsStore& settings);

// The state of a checkbox standing for `nodes`: true when every eligible node is on the
// list, false when none is or none is eligible, none (mixed) when some are. Ineligible nodes
// do not count, even when they are on the list.
std::optional<bool> cleanupCheckState(std::span<const FileNodePtr> nodes, const CleanupListStore& store,
                                      const SettingsStore& settings);

// Takes a listed node off the list, or puts an unlisted one on when it is eligible.
// Returns whether the list changed.
bool toggleCleanupMembership(const FileNodePtr& node, CleanupListStore& store, const SettingsStore& settings);

// A click on a checkbox standing for `nodes`: when its state is true, takes every one of
// them that is on the list off (listed ineligible ones included); otherwise adds every
// eligible one that is missing. One batch either way.
void toggleCleanupGroup(std::span<const FileNodePtr> nodes, CleanupListStore& store,
                        const SettingsStore& settings);
// The same, with the box's state known already.
void toggleCleanupGroup(std::span<const FileNodePtr> nodes, std::optional<bool> state,
                        CleanupListStore& store, const SettingsStore& settings);

// The modifier keys of one click or key press, read from that event.
struct ClickModifiers {
    bool shift = false;
    bool command = false; // Ctrl on Linux
};

// The modifiers of a Qt mouse or key event as a click reads them.
ClickModifiers clickModifiersOf(Qt::KeyboardModifiers keys);

// What a plain click does besides moving the anchor: the folder list only moves it, the
// Biggest Files and System Junk lists also toggle the clicked row.
enum class PlainClick { movesAnchor, movesAnchorAndToggles };

// One click on `clicked` among `rows` (the list's rows in table order) with the anchor of
// the last plain click; returns the new anchor.
//  - Shift with an anchor: adds every eligible, unlisted row from the anchor to the clicked
//    row, both ends included, in one batch; keeps the anchor. When the anchor or the clicked
//    row is not among the rows, nothing is added and the clicked row becomes the anchor.
//  - Otherwise Ctrl: toggles the clicked row (adding only when eligible); keeps the anchor.
//  - Otherwise: the clicked row becomes the anchor (and is toggled, by `plainClick`).
// Where the row of a node id stands among the rows, if it does.
using RowFinder = std::function<std::optional<size_t>(int64_t id)>;

// `findRow`, when given, finds rows for the rule (a table of a million rows keeps an index);
// otherwise the rows are searched.
std::optional<int64_t> applyRowClick(const FileNodePtr& clicked, std::span<const FileNodePtr> rows,
                                     std::optional<int64_t> anchor, ClickModifiers modifiers,
                                     CleanupListStore& store, const SettingsStore& settings,
                                     PlainClick plainClick = PlainClick::movesAnchor,
                                     const RowFinder& findRow = {});

} // namespace qv
