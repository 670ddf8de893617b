/*
 * Turns a click on a row into a change of the cleanup list and returns the anchor for the next
 * click, keeping no state between calls. Both click functions first check the click against the
 * rows passed in, then leave the change itself to the shared range and toggle rules. Rows are
 * matched by node id, not by pointer.
 */
#include "panels/CleanupClickRules.h"

#include "model/CleanupListStore.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

bool contains(std::span<const FileNodePtr> rows, int64_t id) {
    return std::any_of(rows.begin(), rows.end(), [id](const FileNodePtr& n) { return n->id() == id; });
}

std::optional<size_t> sectionOf(std::span<const SystemJunkViewModel::CategoryGroup> groups, int64_t id) {
    for (size_t g = 0; g < groups.size(); ++g)
        for (const JunkItem& item : groups[g].items)
            if (item.node->id() == id)
                return g;
    return std::nullopt;
}

} // namespace

std::optional<int64_t> applyBiggestFilesClick(const FileNodePtr& clicked, std::span<const FileNodePtr> rows,
                                              std::optional<int64_t> anchor, ClickModifiers modifiers,
                                              CleanupListStore& store, const SettingsStore& settings) {
    if (modifiers.shift && anchor && !(contains(rows, *anchor) && contains(rows, clicked->id())))
        modifiers = {};
    // Must follow the reset above, so that a stale Shift range meets the eligibility gate too.
    // Shift without an anchor also counts as plain.
    const bool isPlain = !(modifiers.shift && anchor) && !modifiers.command;
    // Eligibility gates adding only: a listed row comes off even while it may not be added.
    if (isPlain && !store.includedIDs().count(clicked->id()) && !isEligibleForCleanup(*clicked, settings))
        return anchor;
    return applyRowClick(clicked, rows, anchor, modifiers, store, settings,
                         PlainClick::movesAnchorAndToggles);
}

std::vector<FileNodePtr> liveJunkNodes(std::span<const JunkItem> items, const JunkRowIsLive& isLive) {
    std::vector<FileNodePtr> nodes;
    nodes.reserve(items.size());
    for (const JunkItem& item : items)
        if (isLive(*item.node))
            nodes.push_back(item.node);
    return nodes;
}

std::optional<int64_t> applyJunkRowClick(std::span<const SystemJunkViewModel::CategoryGroup> groups,
                                         JunkSortOrder order, const FileNodePtr& clicked,
                                         std::optional<int64_t> anchor, ClickModifiers modifiers,
                                         CleanupListStore& store, const SettingsStore& settings,
                                         const JunkRowIsLive& isLive) {
    const std::optional<size_t> section = sectionOf(groups, clicked->id());
    if (!section)
        return anchor;
    const auto toggle = [&] {
        // Guards the list only: a plain click on a row that left the tree still makes it the
        // anchor.
        if (isLive(*clicked))
            toggleCleanupMembership(clicked, store, settings);
    };
    if (modifiers.shift && anchor) {
        // An anchor found in no section gives nullopt, which differs from the clicked row's
        // section, so it lands here too.
        if (sectionOf(groups, *anchor) != section) {
            toggle();
            return clicked->id();
        }
        const std::vector<JunkItem>& items = groups[*section].items;
        std::vector<JunkItem> sorted;
        sorted.reserve(items.size());
        // The range must follow what the user sees: with items A, B, C and order 2, 0, 1 the rows
        // are C, A, B, and Shift from C to A leaves B out.
        for (size_t i : sortedJunkItemOrder(items, order))
            sorted.push_back(items[i]);
        // Rows that left the tree are out of the range, as they are out of every box.
        const std::vector<FileNodePtr> rows = liveJunkNodes(sorted, isLive);
        // Passing Shift alone drops Ctrl, so Shift with Ctrl is still a range.
        return applyRowClick(clicked, rows, anchor, {.shift = true}, store, settings);
    }
    toggle();
    // Ctrl with no anchor yet leaves it unset.
    return modifiers.command ? anchor : std::optional<int64_t>(clicked->id());
}

} // namespace qv
