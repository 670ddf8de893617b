/*
 * Orders junk findings by size, date, confidence or name. junkItemPrecedes() compares two items,
 * and sortedJunkItemOrder() returns positions into the caller's list and leaves the items where
 * they are. Both go through the same two comparison helpers, so they agree on the order.
 */
#include "panels/JunkSort.h"

#include "panels/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>

namespace qv {

namespace {

double dateKey(const FileNode& node) {
    // An undated node counts as older than every dated one: first when ascending, last when
    // descending.
    return node.modificationDate().value_or(-std::numeric_limits<double>::infinity());
}

// The order of every key but the name, which the callers compare in their own way.
bool precedesByValue(const JunkItem& a, const JunkItem& b, JunkSortOrder order) {
    switch (order.key) {
    case JunkSortKey::size:
        // Descending swaps the operands instead of negating the result, so equal items precede
        // each other in neither direction, as the standard sorts require.
        return order.ascending ? a.node->allocatedSize() < b.node->allocatedSize()
                               : b.node->allocatedSize() < a.node->allocatedSize();
    case JunkSortKey::modified:
        return order.ascending ? dateKey(*a.node) < dateKey(*b.node) : dateKey(*a.node) > dateKey(*b.node);
    case JunkSortKey::confidence:
        return order.ascending ? a.confidence < b.confidence : b.confidence < a.confidence;
    case JunkSortKey::name:
        break;
    }
    return false;
}

bool precedesByName(std::string_view a, std::string_view b, bool ascending) {
    // std::string_view compares as unsigned bytes, which for UTF-8 is code point order.
    return ascending ? a < b : b < a;
}

} // namespace

bool junkItemPrecedes(const JunkItem& a, const JunkItem& b, JunkSortOrder order) {
    if (order.key != JunkSortKey::name)
        return precedesByValue(a, b, order);
    return precedesByName(nfcText(a.node->name()), nfcText(b.node->name()), order.ascending);
}

std::vector<size_t> sortedJunkItemOrder(std::span<const JunkItem> items, JunkSortOrder order) {
    std::vector<size_t> positions(items.size());
    std::iota(positions.begin(), positions.end(), size_t(0));
    if (order.key != JunkSortKey::name) {
        // Stability keeps equal items in their input order in both directions, so descending is
        // not simply ascending reversed.
        std::stable_sort(positions.begin(), positions.end(),
                         [&](size_t a, size_t b) { return precedesByValue(items[a], items[b], order); });
        return positions;
    }
    // Each name is normalised once here, not on every comparison; names[i] belongs to items[i].
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const JunkItem& item : items)
        names.push_back(nfcText(item.node->name()));
    std::stable_sort(positions.begin(), positions.end(),
                     [&](size_t a, size_t b) { return precedesByName(names[a], names[b], order.ascending); });
    return positions;
}

} // namespace qv
