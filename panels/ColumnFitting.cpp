#include "panels/ColumnFitting.h"

#include <algorithm>
#include <cstdint>

namespace qv {

std::vector<int> fitColumns(std::span<const ColumnWidthRule> rules, int available, size_t stretch) {
    std::vector<int> widths;
    widths.reserve(rules.size());
    int64_t idealTotal = 0;
    int64_t slack = 0; // what the flexible columns could give up
    for (const ColumnWidthRule& rule : rules) {
        const int ideal = std::max(rule.ideal, rule.minimum);
        widths.push_back(ideal);
        idealTotal += ideal;
        if (!rule.fixed)
            slack += ideal - rule.minimum;
    }
    const int64_t excess = idealTotal - std::max(available, 0);
    if (excess < 0) {
        if (stretch < widths.size())
            widths[stretch] += int(-excess);
        return widths;
    }
    if (excess == 0 || slack == 0)
        return widths;

    // Each flexible column gives up its share, rounded down; the pixels rounding left
    // over come off the stretch column first, then off any column still above its minimum.
    const int64_t given = std::min(excess, slack);
    int64_t taken = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].fixed)
            continue;
        const int64_t room = widths[i] - rules[i].minimum;
        const int64_t share = room * given / slack;
        widths[i] -= int(share);
        taken += share;
    }
    const auto takeRest = [&](size_t i) {
        if (taken == given || i >= rules.size() || rules[i].fixed)
            return;
        const int64_t more = std::min<int64_t>(widths[i] - rules[i].minimum, given - taken);
        widths[i] -= int(more);
        taken += more;
    };
    takeRest(stretch);
    for (size_t i = 0; i < rules.size(); ++i)
        if (i != stretch)
            takeRest(i);
    return widths;
}

} // namespace qv
