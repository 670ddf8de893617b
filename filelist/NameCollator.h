#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

struct UCollator;

namespace qv {

// How the lists compare names and kinds, as a file manager does: case-insensitively, runs of
// digits by their value ("file2" before "file10"), accents counting, in the user's locale (in
// English under the C locale, whose collation knows no numbers).
//
// The collation keys are plain bytes compared with memcmp, written into one buffer, so
// sorting a folder of a hundred thousand names compares contiguous memory instead of
// chasing a heap object per key. One collator is used by one thread at a time; copies are
// independent and may be used on other threads.
class NameCollator {
public:
    // The default locale.
    NameCollator();
    explicit NameCollator(const QLocale& locale);
    NameCollator(const NameCollator& other);
    NameCollator& operator=(const NameCollator&) = delete;
    ~NameCollator();

    // Appends the key of `text` to `keys` and returns its length in bytes. Keys of equal
    // texts are equal; memcmp over the shorter length, then the length, orders them.
    size_t appendKey(const QString& text, std::vector<uint8_t>& keys) const;
    std::vector<uint8_t> key(const QString& text) const;
    // <0, 0, >0.
    int compare(const QString& a, const QString& b) const;

    static int compareKeys(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength);

private:
    UCollator* collator_ = nullptr;
};

} // namespace qv
