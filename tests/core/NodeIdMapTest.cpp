/*
 * Puts NodeIdMap and a std::unordered_map through the same inserts, changes and removals, and
 * compares their whole contents after each stage. A second test holds countShared against a plain
 * count made id by id. Both draw their ids from mixedIds with fixed seeds, so a failure can be
 * repeated.
 */
#include "model/core/NodeIdMap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace qv {
namespace {

// Ids as a list meets them: runs of neighbours (a folder's children), scattered singles, ids
// at the edges of their blocks, and the largest id the counter can give.
std::vector<int64_t> mixedIds(std::mt19937_64& random) {
    // Runs may overlap and singles may repeat, so the list can hold an id more than once and its
    // users must allow for that.
    std::vector<int64_t> ids;
    for (int run = 0; run < 40; ++run) {
        const int64_t start = int64_t(random() % 1'000'000);
        const int length = int(random() % 300);
        for (int i = 0; i < length; ++i)
            ids.push_back(start + i);
    }
    for (int i = 0; i < 3000; ++i)
        ids.push_back(int64_t(random() % (int64_t(1) << 40)));
    // In groups of 64, 0 and 63 are the ends of the first group, 64 and 127 of the second, and
    // INT64_MAX - 63 and INT64_MAX of the highest.
    for (int64_t id : {int64_t(0), int64_t(63), int64_t(64), int64_t(127), INT64_MAX, INT64_MAX - 63})
        ids.push_back(id);
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

TEST(NodeIdMap, AgreesWithAHashMapThroughInsertsChangesAndRemovals) {
    std::mt19937_64 random(42);
    NodeIdMap map;
    std::unordered_map<int64_t, uint32_t> expected;
    // Compares both ways: each id visited must be expected, and each expected id must be found.
    // The visit count catches ids passed twice or left out. A failed ASSERT leaves only the
    // lambda, so the test itself runs on.
    const auto check = [&](const char* when) {
        ASSERT_EQ(map.size(), expected.size()) << when;
        size_t visited = 0;
        map.forEach([&](int64_t id, uint32_t value) {
            ++visited;
            ASSERT_TRUE(expected.count(id)) << when << ": " << id;
            EXPECT_EQ(expected.at(id), value) << when << ": " << id;
        });
        EXPECT_EQ(visited, expected.size()) << when;
        for (const auto& [id, value] : expected)
            ASSERT_EQ(map.find(id), std::optional<uint32_t>(value)) << when << ": " << id;
    };

    const std::vector<int64_t> ids = mixedIds(random);
    for (size_t i = 0; i < ids.size(); ++i) {
        // For a repeated id, emplace keeps the first value and reports false, and insert has to do
        // the same.
        const bool fresh = expected.emplace(ids[i], uint32_t(i)).second;
        EXPECT_EQ(map.insert(ids[i], uint32_t(i)), fresh) << ids[i];
    }
    check("after the inserts");

    for (size_t i = 0; i < ids.size(); i += 3) {
        map.assign(ids[i], 7);
        if (expected.count(ids[i]))
            expected[ids[i]] = 7;
    }
    map.assign(-5, 1); // not in the set: nothing
    check("after the changes");

    // Removals empty whole blocks (runs), move the last block into their place and close
    // gaps in the probe runs; ids removed twice and never present answer none.
    for (size_t i = 0; i < ids.size(); i += 2) {
        // The value is copied out before the erase, which ends the iterator's life.
        const auto it = expected.find(ids[i]);
        const std::optional<uint32_t> was = it == expected.end() ? std::nullopt : std::optional(it->second);
        if (it != expected.end())
            expected.erase(it);
        EXPECT_EQ(map.erase(ids[i]), was) << ids[i];
        EXPECT_FALSE(map.contains(ids[i]));
    }
    // Lies above the random singles, which stay below 1 << 40, and below the ids near INT64_MAX,
    // so it was never inserted.
    EXPECT_EQ(map.erase(int64_t(1) << 50), std::nullopt);
    check("after the removals");

    for (size_t i = 0; i < ids.size(); i += 2)
        if (expected.emplace(ids[i], uint32_t(i)).second)
            map.insert(ids[i], uint32_t(i));
    check("after putting them back");

    NodeIdMap copy = map;
    EXPECT_TRUE(copy == map);
    // All ids are back by now, so this one is surely present and its removal must make the copy
    // differ.
    copy.erase(ids[1]);
    EXPECT_FALSE(copy == map);

    for (const auto& [id, value] : std::unordered_map<int64_t, uint32_t>(expected))
        map.erase(id);
    expected.clear();
    check("emptied one by one");
    EXPECT_TRUE(map.empty());
    map.insert(5, 1);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(5));
}

TEST(NodeIdMap, CountsTheIdsTwoSetsShare) {
    std::mt19937_64 random(3);
    NodeIdMap a, b;
    for (int64_t id : mixedIds(random)) {
        // About two thirds of the draws go to a and, independently, half to b, so roughly a third
        // land in both.
        if (random() % 3 != 0)
            a.insert(id, 0);
        if (random() % 2 == 0)
            b.insert(id, 0);
    }
    size_t expected = 0;
    a.forEach([&](int64_t id, uint32_t) { expected += b.count(id); });
    // With nothing shared, a countShared that returned zero each time would pass.
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(a.countShared(b), expected);
    // The sets differ in size, so both directions are asked and must agree.
    EXPECT_EQ(b.countShared(a), expected);
    EXPECT_EQ(a.countShared(NodeIdMap()), 0u);
    EXPECT_EQ(a.countShared(a), a.size());
}

} // namespace
} // namespace qv
