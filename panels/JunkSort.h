#pragma once

#include "panels/JunkClassifier.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// The columns the System Junk rows sort by.
enum class JunkSortKey : uint8_t { name, size, modified, confidence };

// The active sort column and its direction; a fresh panel sorts largest first.
struct JunkSortOrder {
    JunkSortKey key = JunkSortKey::size;
    bool ascending = false;

    // The direction a column starts in when it is chosen: names, dates and tiers ascending,
    // sizes largest first.
    static bool initialAscending(JunkSortKey key) { return key != JunkSortKey::size; }
    // A click on a column's title: the active column turns round, another one becomes
    // active in its initial direction.
    void choose(JunkSortKey chosen) {
        if (chosen == key) {
            ascending = !ascending;
        } else {
            key = chosen;
            ascending = initialAscending(chosen);
        }
    }
    bool operator==(const JunkSortOrder&) const = default;
};

// Whether `a` goes before `b`: a strict order, so items with equal keys compare false both
// ways. Names compare as NFC text by code point (UTF-8 byte order), case-sensitive, with no
// locale or numeric rules; a missing date counts as the distant past; tiers go high, medium,
// orphaned.
bool junkItemPrecedes(const JunkItem& a, const JunkItem& b, JunkSortOrder order);

// The positions of `items` in sorted order; a stable sort, so items with equal keys keep
// their order. Each name is put in NFC form once, not once per comparison.
std::vector<size_t> sortedJunkItemOrder(std::span<const JunkItem> items, JunkSortOrder order);

} // namespace qv
