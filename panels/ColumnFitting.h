#pragma once

#include <span>
#include <vector>

namespace qv {

// One table column's width rule: a fixed column always has its ideal width; a flexible
// one may shrink to its minimum when the table is narrow.
struct ColumnWidthRule {
    int minimum = 0;
    int ideal = 0;
    bool fixed = false;
};

// The widths that fit the columns into `available` pixels. Every column starts at its
// ideal width. When they do not fit, the flexible ones give up the same share of what
// they could give up, never going below their minimum (then the table scrolls). Room to
// spare goes to the `stretch` column. The result has one width per rule.
std::vector<int> fitColumns(std::span<const ColumnWidthRule> rules, int available, size_t stretch);

} // namespace qv
