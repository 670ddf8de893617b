/*
 * Holds the rules for what may go on the cleanup list and turns checkbox, group and row clicks
 * into store changes. Adding checks eligibility first, while removing asks only whether the node
 * is listed. Group and range clicks collect their rows before handing the store one batch. No
 * click state is kept here: the caller passes in the anchor and must keep the one returned.
 */
#include "filelist/CleanupRules.h"

#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"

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
    // Read once for the whole loop, which then uses the bool overload.
    const bool allowHidden = settings.allowDeletingHiddenFiles();
    const auto& included = store.includedIDs();
    size_t eligible = 0;
    size_t listed = 0;
    for (const FileNodePtr& node : nodes) {
        if (!isEligibleForCleanup(*node, allowHidden))
            continue;
        // Locked rows count on neither side: with four rows, one of them locked, three listed rows
        // make the box full.
        ++eligible;
        listed += included.count(node->id());
    }
    // Must come before the next test, or no eligible rows would compare as 0 == 0 and read as
    // full.
    if (eligible == 0 || listed == 0)
        return false;
    if (listed == eligible)
        return true;
    return std::nullopt;
}

bool toggleCleanupMembership(const FileNodePtr& node, CleanupListStore& store,
                             const SettingsStore& settings) {
    if (store.includedIDs().count(node->id())) {
        store.remove(node);
        return true;
    }
    if (!isEligibleForCleanup(*node, settings))
        return false;
    store.add(node);
    // Looks the id up again, so the result tells whether the node really got onto the list.
    return store.includedIDs().count(node->id()) > 0;
}

ClickModifiers clickModifiersOf(Qt::KeyboardModifiers keys) {
    // Qt reports the Command key as ControlModifier on macOS.
    return {.shift = keys.testFlag(Qt::ShiftModifier), .command = keys.testFlag(Qt::ControlModifier)};
}

// With five eligible rows and two listed, a click adds the other three and the next removes all
// five. Removal also takes listed rows that are no longer eligible.
void toggleCleanupGroup(std::span<const FileNodePtr> nodes, CleanupListStore& store,
                        const SettingsStore& settings) {
    const auto& included = store.includedIDs();
    std::vector<FileNodePtr> batch;
    if (cleanupCheckState(nodes, store, settings) == true) {
        for (const FileNodePtr& node : nodes)
            if (included.count(node->id()))
                batch.push_back(node);
        store.remove(batch);
        return;
    }
    const bool allowHidden = settings.allowDeletingHiddenFiles();
    for (const FileNodePtr& node : nodes)
        if (isEligibleForCleanup(*node, allowHidden) && !included.count(node->id()))
            batch.push_back(node);
    store.add(batch);
}

namespace {

std::optional<size_t> indexOf(std::span<const FileNodePtr> rows, int64_t id) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [id](const FileNodePtr& n) { return n->id() == id; });
    if (it == rows.end())
        return std::nullopt;
    return size_t(it - rows.begin());
}

} // namespace

// Returns the anchor for the next click. Shift wins over command, and shift without an anchor is
// handled as if it were not held.
std::optional<int64_t> applyRowClick(const FileNodePtr& clicked, std::span<const FileNodePtr> rows,
                                     std::optional<int64_t> anchor, ClickModifiers modifiers,
                                     CleanupListStore& store, const SettingsStore& settings,
                                     PlainClick plainClick) {
    if (modifiers.shift && anchor) {
        const auto from = indexOf(rows, *anchor);
        const auto to = indexOf(rows, clicked->id());
        // An end of the range is not among the rows, so nothing is added and the clicked row
        // becomes the anchor.
        if (!from || !to)
            return clicked->id();
        const bool allowHidden = settings.allowDeletingHiddenFiles();
        const auto& included = store.includedIDs();
        std::vector<FileNodePtr> batch;
        // Both ends are included in either direction: anchor 5 and click 2 cover rows 2 to 5. A
        // range only adds.
        for (size_t i = std::min(*from, *to); i <= std::max(*from, *to); ++i)
            if (isEligibleForCleanup(*rows[i], allowHidden) && !included.count(rows[i]->id()))
                batch.push_back(rows[i]);
        store.add(batch);
        // The anchor stays, so another shift-click spans from the same row.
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
