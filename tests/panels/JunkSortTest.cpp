/*
 * Checks how junk rows are ordered for a sort column and direction, and how a click on a column
 * changes that choice. The ordering tests build a small item list, sort it and compare the result
 * as indexes into the unsorted list, so {1, 0, 2} means the second item comes first. Indexes also
 * show what becomes of ties, which equal sizes or dates would hide. The last test needs no items
 * and drives just the sort state.
 */
#include "panels/JunkSort.h"

#include "PanelTestTree.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::file;

// The items differ in nothing but their names, so a name sort cannot pass with help from another
// field.
std::vector<JunkItem> itemsNamed(std::initializer_list<const char*> names) {
    std::vector<JunkItem> items;
    for (const char* name : names)
        items.push_back({file(name), JunkCategory::appCaches, JunkConfidence::medium});
    return items;
}

// The positions of the items in sorted order, as their indexes in the model's order.
std::vector<size_t> order(const std::vector<JunkItem>& items, JunkSortKey key, bool ascending) {
    return sortedJunkItemOrder(items, {key, ascending});
}

TEST(JunkSort, NamesSortByCodePointWithCanonicalSpellingsEqual) {
    // "Zeta" < "alpha" (case-sensitive, upper case first), é spelled two ways counts as one
    // name, U+FF21 (fullwidth A, in the Basic Multilingual Plane) before U+1D49C (outside
    // it), which the order of UTF-16 units would turn round.
    auto items = itemsNamed(
        {"alpha", "Zeta", "caf\xc3\xa9", "\xf0\x9d\x92\x9c", "cafe\xcc\x81", "\xef\xbc\xa1", "cafe"});
    EXPECT_EQ(order(items, JunkSortKey::name, true), (std::vector<size_t>{1, 0, 6, 2, 4, 5, 3}));
    // Descending is not the ascending list read backwards: indexes 2 and 4, the two spellings of
    // é, stay in that order both times.
    EXPECT_EQ(order(items, JunkSortKey::name, false), (std::vector<size_t>{3, 5, 2, 4, 6, 0, 1}))
        << "equal names keep the model's order in both directions";
    // Neither spelling may precede the other, since a strict weak ordering treats two items as
    // equal just when both comparisons are false.
    EXPECT_FALSE(junkItemPrecedes(items[2], items[4], {JunkSortKey::name, true}));
    EXPECT_FALSE(junkItemPrecedes(items[4], items[2], {JunkSortKey::name, true}));
    // In UTF-16, U+1D49C starts with the surrogate 0xD835, which is below 0xFF21, so comparing
    // units would make this false.
    EXPECT_TRUE(junkItemPrecedes(items[5], items[3], {JunkSortKey::name, true}));
}

// The bytes 0xFF and 0xFE never occur in UTF-8. Were both read as one replacement character, the
// first two names would tie and give {0, 1, 2}.
TEST(JunkSort, NamesThatAreNotUtf8SortByTheirBytes) {
    auto items = itemsNamed({"a\xff", "a\xfe", "b"});
    EXPECT_EQ(order(items, JunkSortKey::name, true), (std::vector<size_t>{1, 0, 2}));
}

TEST(JunkSort, UndatedItemsComeFirstAscendingAndLastDescending) {
    std::vector<JunkItem> items = {
        {file("new", {.date = 300}), JunkCategory::appCaches, JunkConfidence::medium},
        {file("none"), JunkCategory::appCaches, JunkConfidence::medium},
        {file("old", {.date = 100}), JunkCategory::appCaches, JunkConfidence::medium},
        {file("none2"), JunkCategory::appCaches, JunkConfidence::medium}};
    // The undated items 1 and 3 change ends with the direction but keep their own order.
    EXPECT_EQ(order(items, JunkSortKey::modified, true), (std::vector<size_t>{1, 3, 2, 0}));
    EXPECT_EQ(order(items, JunkSortKey::modified, false), (std::vector<size_t>{0, 2, 1, 3}));
}

TEST(JunkSort, SizesAndTiersSortWithTiesInTheModelsOrder) {
    std::vector<JunkItem> items = {{file("a", 5), JunkCategory::appLogs, JunkConfidence::orphaned},
                                   {file("b", 9), JunkCategory::appLogs, JunkConfidence::high},
                                   {file("c", 5), JunkCategory::appLogs, JunkConfidence::medium},
                                   {file("d", 1), JunkCategory::appLogs, JunkConfidence::high}};
    EXPECT_EQ(order(items, JunkSortKey::size, false), (std::vector<size_t>{1, 0, 2, 3}));
    EXPECT_EQ(order(items, JunkSortKey::size, true), (std::vector<size_t>{3, 0, 2, 1}));
    // Tiers rise from high through medium to orphaned; items 1 and 3 tie as high.
    EXPECT_EQ(order(items, JunkSortKey::confidence, true), (std::vector<size_t>{1, 3, 2, 0}));
    EXPECT_EQ(order(items, JunkSortKey::confidence, false), (std::vector<size_t>{0, 2, 1, 3}));
}

TEST(JunkSort, AColumnClickTurnsTheActiveColumnOrChoosesAnotherInItsOwnDirection) {
    JunkSortOrder sort;
    EXPECT_EQ(sort, (JunkSortOrder{JunkSortKey::size, false})) << "a fresh panel: largest first";
    const std::pair<JunkSortKey, JunkSortOrder> clicks[] = {
        {JunkSortKey::size, {JunkSortKey::size, true}},
        {JunkSortKey::name, {JunkSortKey::name, true}},
        {JunkSortKey::name, {JunkSortKey::name, false}},
        {JunkSortKey::size, {JunkSortKey::size, false}},
        {JunkSortKey::modified, {JunkSortKey::modified, true}},
        {JunkSortKey::confidence, {JunkSortKey::confidence, true}},
    };
    // One sort state runs through the whole table, so the order of its rows matters. The fourth
    // click comes back to size and expects descending, although the first click had left size
    // ascending: a column chosen anew forgets its last direction.
    for (const auto& [column, expected] : clicks) {
        sort.choose(column);
        EXPECT_EQ(sort, expected);
    }
}

} // namespace
} // namespace qv
