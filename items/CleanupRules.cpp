/*
 * Reads the store's set of listed ids and the hidden-files setting to decide which rows go on or
 * come off the cleanup list, then hands the store single nodes or a whole span. Nothing is kept
 * between calls: the anchor of a range comes in as an argument and goes back as the result. A
 * group click depends on the box's state alone to choose between removing and adding. Node
 * pointers are followed without a test, so none may be null.
 */
#include "items/CleanupRules.h"

#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/NodePrefetch.h"

#include <algorithm>
#include <vector>

namespace qv {

bool isEligibleForCleanup(const FileNode& node, bool allowDeletingHiddenFiles) {
    return !node.isHidden() || allowDeletingHiddenFiles;
}

bool isEligibleForCleanup(const FileNode& node, const SettingsStore& settings) {
    return isEligibleForCleanup(node, settings.allowDeletingHiddenFiles());
}

std::optional<bool> cleanupCheckState(std::span<const FileNodePtr> nodes, const CleanupListStore& store,
                                      const SettingsStore& settings) {
    const bool allowHidden = settings.allowDeletingHiddenFiles();
    const auto& included = store.includedIDs();
    size_t eligible = 0;
    size_t listed = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        prefetchNodeAhead(nodes, i);
        if (!isEligibleForCleanup(*nodes[i], allowHidden))
            continue;
        ++eligible;
        // count() gives 0 or 1 for an id. With five nodes, one of them ineligible and three of the
        // others listed, this ends at listed 3 of eligible 4: mixed.
        listed += included.count(nodes[i]->id());
    }
    // Must come before the comparison below: with no eligible rows both counts are 0, and the box
    // would read as full.
    if (eligible == 0 || listed == 0)
        return false;
    if (listed == eligible)
        return true;
    return std::nullopt;
}

bool toggleCleanupMembership(const FileNodePtr& node, CleanupListStore& store,
                             const SettingsStore& settings) {
    // Membership is tested before eligibility, so a listed hidden node comes off even while the
    // setting is off.
    if (store.includedIDs().count(node->id())) {
        store.remove(node);
        return true;
    }
    if (!isEligibleForCleanup(*node, settings))
        return false;
    store.add(node);
    // Asks the store again, so the result tells what the list holds now and not merely that an add
    // was tried.
    return store.includedIDs().count(node->id()) > 0;
}

ClickModifiers clickModifiersOf(Qt::KeyboardModifiers keys) {
    return {.shift = keys.testFlag(Qt::ShiftModifier), .command = keys.testFlag(Qt::ControlModifier)};
}

void toggleCleanupGroup(std::span<const FileNodePtr> nodes, CleanupListStore& store,
                        const SettingsStore& settings) {
    toggleCleanupGroup(nodes, cleanupCheckState(nodes, store, settings), store, settings);
}

void toggleCleanupGroup(std::span<const FileNodePtr> nodes, std::optional<bool> state,
                        CleanupListStore& store, const SettingsStore& settings) {
    // A mixed state is nullopt, which does not equal true, so a half-full box goes on to adding.
    if (state == true) {
        // Every one on the list goes; the store passes over the others.
        store.remove(nodes);
        return;
    }
    // The store passes over the rows already listed.
    const bool allowHidden = settings.allowDeletingHiddenFiles();
    store.add(nodes, [allowHidden](const FileNode& node) { return isEligibleForCleanup(node, allowHidden); });
}

namespace {

std::optional<size_t> indexOf(std::span<const FileNodePtr> rows, int64_t id) {
    for (size_t i = 0; i < rows.size(); ++i) {
        prefetchNodeAhead(rows, i);
        if (rows[i]->id() == id)
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<int64_t> applyRowClick(const FileNodePtr& clicked, std::span<const FileNodePtr> rows,
                                     std::optional<int64_t> anchor, ClickModifiers modifiers,
                                     CleanupListStore& store, const SettingsStore& settings,
                                     PlainClick plainClick, const RowFinder& findRow) {
    // Shift is tested first, so it wins over Ctrl when both are held; without an anchor it falls
    // through to the cases below.
    if (modifiers.shift && anchor) {
        // Indexes from findRow go into subspan() unchecked, so they must count positions in these
        // same rows.
        const auto find = [&](int64_t id) { return findRow ? findRow(id) : indexOf(rows, id); };
        const auto from = find(*anchor);
        const auto to = find(clicked->id());
        if (!from || !to)
            return clicked->id();
        // The store passes over the rows already listed.
        const bool allowHidden = settings.allowDeletingHiddenFiles();
        // The click may lie above the anchor: from 7 to 3 gives first 3 and a length of 7 - 3 + 1
        // = 5, rows 3 to 7.
        const size_t first = std::min(*from, *to);
        store.add(rows.subspan(first, std::max(*from, *to) - first + 1),
                  [allowHidden](const FileNode& node) { return isEligibleForCleanup(node, allowHidden); });
        return anchor;
    }
    if (modifiers.command) {
        toggleCleanupMembership(clicked, store, settings);
        return anchor;
    }
    if (plainClick == PlainClick::movesAnchorAndToggles)
        toggleCleanupMembership(clicked, store, settings);
    return clicked->id();
}

} // namespace qv
