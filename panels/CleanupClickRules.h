#pragma once

#include "items/CleanupRules.h"
#include "model/core/FileNode.h"
#include "panels/JunkSort.h"
#include "panels/SystemJunkViewModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace qv {

class CleanupListStore;
class SettingsStore;

// What clicks in the panels' rows do to the cleanup list, on top of the rules every list
// shares (items/CleanupRules.h). Plain functions, so they are tested without a display;
// the views read the modifier keys of the click and call them. Each returns the new anchor
// of Shift ranges.

// A click on a Biggest Files name: Shift with an anchor adds the eligible rows from the
// anchor to the clicked one, both included, and keeps the anchor; Ctrl toggles the row and
// keeps the anchor; a plain click toggles it and makes it the anchor. A Shift range whose
// anchor or clicked row is not listed (the list was refreshed) is a plain click, whatever
// Ctrl says. A plain click on an unlisted row that may not be added changes nothing, the
// anchor included; a listed one comes off.
std::optional<int64_t> applyBiggestFilesClick(const FileNodePtr& clicked, std::span<const FileNodePtr> rows,
                                              std::optional<int64_t> anchor, ClickModifiers modifiers,
                                              CleanupListStore& store, const SettingsStore& settings);

// Whether a junk row's node still stands in the classified tree (SystemJunkViewModel::isLive).
using JunkRowIsLive = std::function<bool(const FileNode&)>;

// The nodes of `items` that still stand in the tree, in order: the rows a box or a range
// may put on the list.
std::vector<FileNodePtr> liveJunkNodes(std::span<const JunkItem> items, const JunkRowIsLive& isLive);

// A click on a System Junk row. Shift with an anchor in the clicked row's section adds the
// eligible rows between the two in the section's display order (`order`), both included,
// and keeps the anchor; with the anchor in another section, or in none, it toggles the
// clicked row and makes it the anchor. Otherwise Ctrl toggles the row and keeps the anchor,
// and a plain click toggles it and makes it the anchor, also a row that may not be added.
// A row whose node left the tree is never added or toggled. A row in no section does nothing.
std::optional<int64_t> applyJunkRowClick(std::span<const SystemJunkViewModel::CategoryGroup> groups,
                                         JunkSortOrder order, const FileNodePtr& clicked,
                                         std::optional<int64_t> anchor, ClickModifiers modifiers,
                                         CleanupListStore& store, const SettingsStore& settings,
                                         const JunkRowIsLive& isLive);

} // namespace qv
