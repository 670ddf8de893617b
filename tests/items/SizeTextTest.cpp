/*
 * Pins the exact wording of sizes shown to the user, and of the note for files that share their
 * storage with a copy. The texts depend on Qt's default locale, which is global to the process, so
 * the fixture sets it before each test and puts the system's back afterwards.
 */
#include "items/SizeText.h"
#include "support/LayoutTestTree.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

class SizeText : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Rounding can move a value to the next unit: 998 stays in bytes, while 999 is already 1 kB.
// Values in kB have no decimals, so 1,500 gives 2 kB; MB shows at most one and larger units at
// most two. The smallest int64_t has no positive counterpart in that type, so its sign cannot
// simply be flipped.
TEST_F(SizeText, ByteCountTable) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero kB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {998, "998 bytes"},
        {999, "1 kB"},
        {1000, "1 kB"},
        {1500, "2 kB"},
        {998'499, "998 kB"},
        {999'000, "1 MB"}, // never "999 kB" next to "1 MB", nor "1,000 kB"
        {1'100'000, "1.1 MB"},
        {2'000'000, "2 MB"},
        {123'456'789, "123.5 MB"},
        {1'234'567'890, "1.23 GB"},
        {1'500'000'000, "1.5 GB"},
        {1'000'000'000'000, "1 TB"},
        {4'567'000'000'000'000, "4.57 PB"},
        {1'000'000'000'000'000'000, "1,000 PB"}, // PB is the largest unit
        {std::numeric_limits<int64_t>::max(), "9,223.37 PB"},
        {-1, "-1 byte"},
        {-1500, "-2 kB"},
        {std::numeric_limits<int64_t>::min(), "-9,223.37 PB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteCountText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST_F(SizeText, DigitsAndSeparatorsFollowTheLocale) {
    // Replaces the fixture's locale for this test; TearDown resets this one as well.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(byteCountText(1'100'000).toStdString(), "1,1 MB");
    EXPECT_EQ(byteCountText(1'000'000'000'000'000'000).toStdString(), "1.000 PB");
}

TEST_F(SizeText, SharedStorageSaysNoExtraSpaceAndExplainsWhy) {
    auto shared = test::file("clone", 0);
    shared->setLogicalSize(1'100'000);
    shared->setSharesStorage(true);
    EXPECT_EQ(allocatedSizeText(*shared), "no extra space");
    auto why = sharedStorageExplanation(*shared);
    ASSERT_TRUE(why);
    const QString tail =
        QStringLiteral(" of content, stored on disk only once. Another copy of the same data is "
                       "holding that space, so deleting this one on its own frees nothing. "
                       "Delete every copy and the space comes back.");
    EXPECT_EQ(tail.size(), 182);
    EXPECT_EQ(*why, "1.1 MB" + tail);

    // This file shares its storage too, but its 4,096 bytes are charged to it, so it shows a plain
    // size, rounded to 4 kB, and gets no explanation.
    auto first = test::file("original", 4096);
    first->setSharesStorage(true);
    EXPECT_EQ(allocatedSizeText(*first), "4 kB");
    EXPECT_FALSE(sharedStorageExplanation(*first));

    // Zero allocated bytes alone do not mean shared storage; the flag is needed too.
    auto empty = test::file("empty", 0);
    EXPECT_EQ(allocatedSizeText(*empty), "Zero kB");
    EXPECT_FALSE(sharedStorageExplanation(*empty));
}

} // namespace
} // namespace qv
