/*
 * Checks how fitColumns shares a table's width among columns that have a minimum, an ideal width
 * and a fixed flag. One set of rules runs through a parameterized test that compares exact widths,
 * their sum and the minimums; a plain test covers fixed-only rules and a stretch index outside the
 * list.
 */
#include "panels/ColumnFitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>

namespace qv {
namespace {

// A checkbox and a badge that never change, and four columns that may shrink.
constexpr ColumnWidthRule kRules[] = {
    {22, 22, true}, {160, 220, false}, {140, 220, false}, {60, 80, false}, {90, 110, false}, {28, 28, true},
};
// The sums of the ideal and of the minimum widths in kRules, written out by hand: a change to a
// rule must be carried over here. Their difference, 180, is all that the flexible columns can give
// up.
constexpr int kIdealTotal = 680;
constexpr int kMinimumTotal = 500;
constexpr size_t kStretch = 1;

struct FitCase {
    const char* what;
    int available;
    std::vector<int> widths;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase.
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.what << " (" << c.available << " px)";
}

class FitColumnsTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitColumnsTest, WidthsFillTheTableWithoutGoingBelowAMinimum) {
    const FitCase& c = GetParam();
    const std::vector<int> widths = fitColumns(kRules, c.available, kStretch);
    EXPECT_EQ(widths, c.widths) << c.what;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    // Below 500 the widths stop following the available space, so the expected total stays at the
    // minimum.
    EXPECT_EQ(total, std::max(c.available, kMinimumTotal)) << c.what;
    for (size_t i = 0; i < widths.size(); ++i)
        EXPECT_GE(widths[i], kRules[i].minimum) << c.what << ", column " << i;
}

// In the rounding case the rounded shares add up to 5 of the 7 pixels. The stretch column gives
// its own 2 and the missing 2, which takes it from 220 to 216.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitColumnsTest,
    ::testing::Values(
        FitCase{"room to spare goes to the stretch column", kIdealTotal + 100, {22, 320, 220, 80, 110, 28}},
        FitCase{"exactly the ideal widths", kIdealTotal, {22, 220, 220, 80, 110, 28}},
        // 90 too many of a slack of 180: every flexible column gives up half of its room.
        FitCase{"halfway between", kIdealTotal - 90, {22, 190, 180, 70, 100, 28}},
        // 7 of 180: the shares round down to 2, 3, 0, 0 and the stretch column gives the rest.
        FitCase{"rounding comes off the stretch column", kIdealTotal - 7, {22, 216, 217, 80, 110, 28}},
        FitCase{"exactly the minimums", kMinimumTotal, {22, 160, 140, 60, 90, 28}},
        FitCase{"narrower than the minimums: the table scrolls", 300, {22, 160, 140, 60, 90, 28}},
        FitCase{"no width at all", -5, {22, 160, 140, 60, 90, 28}}));

TEST(FitColumns, FixedColumnsOnlyKeepTheirWidthsAndNoStretchColumnIsFine) {
    constexpr ColumnWidthRule fixedOnly[] = {{22, 22, true}, {28, 28, true}};
    EXPECT_EQ(fitColumns(fixedOnly, 10, 0), (std::vector<int>{22, 28}));
    // Index 99 names no column, so the widths stay at their ideal 680 and 40 of the 720 pixels are
    // left over.
    EXPECT_EQ(fitColumns(kRules, kIdealTotal + 40, 99), (std::vector<int>{22, 220, 220, 80, 110, 28}))
        << "without a stretch column, spare room stays unused";
}

} // namespace
} // namespace qv
