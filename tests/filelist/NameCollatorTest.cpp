/*
 * Checks how file names are ordered: against a table of fixed expectations, against Qt's own
 * collator over a set of names, and after copying a collator.
 */
#include "filelist/NameCollator.h"

#include <QCollator>
#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

TEST(NameCollatorTest, NumbersByValueCaseIgnoredAccentsCounted) {
    const NameCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* a;
        const char* b;
        // The expected sign only: -1 if a comes first, 0 if they count as equal, 1 if b does.
        int sign;
    };
    const Case cases[] = {
        {"file2", "file10", -1},         {"File2", "file10", -1}, {"file02", "file2", 0},
        {"README", "readme", 0},         {"abc", "ABD", -1},      {"resume", "r\xC3\xA9sum\xC3\xA9", -1},
        {"e\xCC\x81", "\xC3\xA9", 0},    {"a 2", "a 10", -1},     {"Z", "\xC3\xA4", 1},
        {"img_9.png", "img_10.png", -1}, {"", "a", -1},
    };
    for (const Case& c : cases) {
        const int result = collator.compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// The same order as Qt's collator set up alike, which uses the same library underneath.
TEST(NameCollatorTest, OrdersLikeQtsNumericCaseInsensitiveCollator) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const NameCollator ours(locale);
    QCollator qt(locale);
    qt.setNumericMode(true);
    qt.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList names = {
        "b10",   "B2",     "a",     "\xC3\xA9t\xC3\xA9", "ete",  "Zebra", "zebra 3", "zebra 20", "_x",
        "1.txt", "10.txt", "9.txt", "na\xC3\xAFve",      "naive"};
    // Runs over ordered pairs, so each name also meets itself and each pair is tried both ways
    // round.
    for (const QString& a : names)
        for (const QString& b : names) {
            // Only the signs are compared, since the size of a result carries no meaning.
            const int left = ours.compare(a, b);
            const int right = qt.compare(a, b);
            EXPECT_EQ((left > 0) - (left < 0), (right > 0) - (right < 0))
                << a.toStdString() << " vs " << b.toStdString();
        }
}

TEST(NameCollatorTest, CopiesAreIndependentCollators) {
    const NameCollator original(QLocale::c());
    const NameCollator copy(original);
    EXPECT_LT(copy.compare("file2", "file10"), 0) << "the C locale collates in English, numbers by value";
    // Sort keys from a copy must match the original's, or keys made by the two could not be
    // compared.
    EXPECT_EQ(copy.key("same"), original.key("same"));
}

} // namespace
} // namespace qv
