#include "panels/CleanupClickRules.h"

#include "model/CleanupListStore.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

std::optional<size_t> indexOf(std::span<const FileNodePtr> rows, int64_t id) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->id() == id)
            return i;
    return std::nullopt;
}

// Adds the eligible rows of [first, last] that are not on the list yet, in one batch.
template <class NodeAt>
void addRange(size_t first, size_t last, NodeAt&& nodeAt, CleanupListStore& store,
              const CleanupEligibility& eligible) {
    std::vector<FileNodePtr> added;
    for (size_t i = std::min(first, last); i <= std::max(first, last); ++i) {
        const FileNodePtr& node = nodeAt(i);
        if (eligible(*node) && !store.includedIDs().contains(node->id()))
            added.push_back(node);
    }
    if (!added.empty())
        store.add(std::span<const FileNodePtr>(added));
}

void toggleIfEligible(const FileNodePtr& node, CleanupListStore& store, const CleanupEligibility& eligible) {
    if (eligible(*node))
        toggleCleanupMembership(node, store);
}

std::optional<size_t> sectionOf(std::span<const SystemJunkViewModel::CategoryGroup> groups, int64_t id) {
    for (size_t g = 0; g < groups.size(); ++g)
        for (const JunkItem& item : groups[g].items)
            if (item.node->id() == id)
                return g;
    return std::nullopt;
}

} // namespace

void toggleCleanupMembership(const FileNodePtr& node, CleanupListStore& store) {
    if (store.includedIDs().contains(node->id()))
        store.remove(node);
    else
        store.add(node);
}

void toggleCleanupGroup(std::span<const FileNodePtr> rows, bool isFull, CleanupListStore& store,
                        const CleanupEligibility& eligible) {
    std::vector<FileNodePtr> chosen;
    for (const FileNodePtr& node : rows)
        if (eligible(*node) && (isFull || !store.includedIDs().contains(node->id())))
            chosen.push_back(node);
    if (chosen.empty())
        return;
    if (isFull)
        store.remove(std::span<const FileNodePtr>(chosen));
    else
        store.add(std::span<const FileNodePtr>(chosen));
}

void applyListClick(std::span<const FileNodePtr> rows, size_t clicked, ClickModifiers modifiers,
                    std::optional<int64_t>& anchor, CleanupListStore& store,
                    const CleanupEligibility& eligible) {
    if (clicked >= rows.size())
        return;
    const FileNodePtr& node = rows[clicked];
    if (modifiers.shift && anchor) {
        const std::optional<size_t> from = indexOf(rows, *anchor);
        const std::optional<size_t> to = indexOf(rows, node->id());
        if (from && to) {
            addRange(
                *from, *to, [&](size_t i) -> const FileNodePtr& { return rows[i]; }, store, eligible);
            return;
        }
        // An anchor that is no longer listed makes this a plain click, whatever Ctrl says.
    } else if (modifiers.command) {
        toggleIfEligible(node, store, eligible);
        return;
    }
    if (!eligible(*node))
        return;
    toggleCleanupMembership(node, store);
    anchor = node->id();
}

void applyJunkRowClick(std::span<const SystemJunkViewModel::CategoryGroup> groups, JunkSortOrder order,
                       const FileNodePtr& clicked, ClickModifiers modifiers, std::optional<int64_t>& anchor,
                       CleanupListStore& store, const CleanupEligibility& eligible) {
    if (modifiers.shift && anchor) {
        const std::optional<size_t> clickedSection = sectionOf(groups, clicked->id());
        if (!clickedSection)
            return;
        const std::optional<size_t> anchorSection = sectionOf(groups, *anchor);
        if (anchorSection != clickedSection) {
            toggleIfEligible(clicked, store, eligible);
            anchor = clicked->id();
            return;
        }
        const std::vector<JunkItem>& items = groups[*clickedSection].items;
        const std::vector<size_t> sorted = sortedJunkItemOrder(items, order);
        const auto positionOf = [&](int64_t id) {
            return size_t(std::find_if(sorted.begin(), sorted.end(),
                                       [&](size_t i) { return items[i].node->id() == id; }) -
                          sorted.begin());
        };
        addRange(
            positionOf(*anchor), positionOf(clicked->id()),
            [&](size_t i) -> const FileNodePtr& { return items[sorted[i]].node; }, store, eligible);
        return;
    }
    toggleIfEligible(clicked, store, eligible);
    if (!modifiers.command)
        anchor = clicked->id();
}

} // namespace qv
