/*
 * Turns names into ICU sort keys, byte strings whose plain byte order is the collation order of
 * the locale, so a name can be prepared once and compared many times. appendKey() does the work
 * and can pack many keys into one buffer; key() and compare() are built on it. Each object owns
 * its collator handle: a copy clones it and the destructor closes it.
 */
#include "filelist/NameCollator.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

UCollator* openCollator(const QLocale& locale) {
    const QByteArray name = locale.language() == QLocale::C ? QByteArray("en_US") : locale.name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        // ICU functions return at once when handed a failed status, so it must be cleared before
        // the second try.
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status))
            return nullptr;
    }
    // Secondary strength ignores case but keeps accents; numeric collation reads digit runs
    // as numbers; normalisation makes a composed and a decomposed é compare equal.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    // This puts "file 2" before "file 10"; compared digit by digit, "file 10" would come first.
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return collator;
}

} // namespace

NameCollator::NameCollator() : NameCollator(QLocale()) {}

NameCollator::NameCollator(const QLocale& locale) : collator_(openCollator(locale)) {}

NameCollator::NameCollator(const NameCollator& other) {
    if (other.collator_) {
        UErrorCode status = U_ZERO_ERROR;
        // If cloning fails, the copy works without a collator. Its keys are then code units and
        // must not be compared with keys from the original.
        collator_ = ucol_clone(other.collator_, &status);
        if (U_FAILURE(status))
            collator_ = nullptr;
    }
}

NameCollator::~NameCollator() {
    if (collator_)
        ucol_close(collator_);
}

size_t NameCollator::appendKey(const QString& text, std::vector<uint8_t>& keys) const {
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = int32_t(text.size());
    if (!collator_) {
        // No collator could be opened: the UTF-16 code units, big-endian, still order alike.
        for (const QChar c : text) {
            // The high byte goes first so that byte order equals code unit order: "A" becomes 00
            // 41 and "é" becomes 00 E9.
            keys.push_back(uint8_t(c.unicode() >> 8));
            keys.push_back(uint8_t(c.unicode()));
        }
        return size_t(text.size()) * 2;
    }
    const size_t start = keys.size();
    // Four bytes per code unit is a first guess. When the buffer is too small, ICU returns the
    // full length needed, so 100 units start with 400 bytes, and a key of 450 succeeds on the
    // second pass.
    size_t capacity = std::max<size_t>(64, size_t(length) * 4);
    for (;;) {
        keys.resize(start + capacity);
        const int32_t needed =
            ucol_getSortKey(collator_, chars, length, keys.data() + start, int32_t(capacity));
        // Zero signals a failure; the buffer goes back to its old length, so keys appended earlier
        // stay intact.
        if (needed <= 0) {
            keys.resize(start);
            return 0;
        }
        if (size_t(needed) <= capacity) {
            keys.resize(start + size_t(needed));
            return size_t(needed);
        }
        capacity = size_t(needed);
    }
}

std::vector<uint8_t> NameCollator::key(const QString& text) const {
    std::vector<uint8_t> result;
    appendKey(text, result);
    return result;
}

int NameCollator::compareKeys(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength) {
    const int result = std::memcmp(a, b, std::min(aLength, bLength));
    if (result != 0)
        return result;
    // When one key is a prefix of the other, the shorter sorts first: 01 02 comes before 01 02 03.
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// Zero does not mean the same text: with a collator, "Readme" and "README" compare equal. Both
// keys are built on every call, so for sorting many names it is cheaper to keep the keys.
int NameCollator::compare(const QString& a, const QString& b) const {
    const std::vector<uint8_t> left = key(a);
    const std::vector<uint8_t> right = key(b);
    return compareKeys(left.data(), left.size(), right.data(), right.size());
}

} // namespace qv
