#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace qv {

// A file-name extension, ASCII lower-cased into a fixed buffer, so the lookups the panels make
// for every file of a scan cost no allocation. Extensions longer than any table key cannot be
// in a table and are kept as "too long" (they look up as a miss).
class ExtensionKey {
public:
    static constexpr size_t kMaxLength = 16;

    ExtensionKey() = default;
    // `extension` as written; its ASCII letters are lower-cased, other bytes kept.
    explicit ExtensionKey(std::string_view extension) {
        if (extension.size() > kMaxLength) {
            length_ = kTooLong;
            return;
        }
        length_ = uint8_t(extension.size());
        if (extension.empty())
            return; // memcpy from an empty view's null pointer is undefined
        const size_t low = std::min<size_t>(extension.size(), 8);
        std::memcpy(words_.data(), extension.data(), low);
        if (extension.size() > 8)
            std::memcpy(words_.data() + 1, extension.data() + 8, extension.size() - 8);
        words_[0] = lowerAscii(words_[0]);
        words_[1] = lowerAscii(words_[1]);
    }

    bool isEmpty() const { return length_ == 0; }
    bool isTooLong() const { return length_ == kTooLong; }
    // The lower-cased text; only while the key lives.
    std::string_view text() const {
        return isTooLong() ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(words_.data()), length_);
    }

    uint64_t hash() const {
        uint64_t h = (words_[0] * 0x9e3779b97f4a7c15ULL) ^ (words_[1] * 0xc2b2ae3d27d4eb4fULL) ^ length_;
        return h ^ (h >> 29);
    }
    bool operator==(const ExtensionKey& other) const {
        return words_ == other.words_ && length_ == other.length_;
    }

private:
    static constexpr uint8_t kTooLong = 0xff;

    // Lower-cases the ASCII capitals of eight bytes at once; other bytes stay.
    static uint64_t lowerAscii(uint64_t w) {
        constexpr uint64_t kHigh = 0x8080808080808080ULL;
        const uint64_t seven = w & ~kHigh;
        const uint64_t aboveZ = seven + 0x2525252525252525ULL;  // high bit set past 'Z'
        const uint64_t fromA = seven + 0x3f3f3f3f3f3f3f3fULL;   // high bit set from 'A' on
        const uint64_t capital = ~w & (fromA ^ aboveZ) & kHigh; // ASCII and in 'A'..'Z'
        return w | (capital >> 2);                              // 0x80 >> 2 is the case bit
    }

    // The bytes in memory order, zero after the end.
    std::array<uint64_t, 2> words_{};
    uint8_t length_ = 0;
};

// A fixed map from lower-case extensions to values, built once from a list and only read
// afterwards. Open addressing over a power-of-two table a few times larger than the list.
template <class Value, size_t kSlots> class ExtensionMap {
    static_assert((kSlots & (kSlots - 1)) == 0, "slot count must be a power of two");

public:
    // A later entry with the same key replaces an earlier one.
    void insert(std::string_view extension, Value value) {
        ExtensionKey key(extension);
        size_t i = key.hash() & (kSlots - 1);
        while (slots_[i].used && !(slots_[i].key == key))
            i = (i + 1) & (kSlots - 1);
        if (!slots_[i].used)
            ++size_;
        slots_[i] = {key, value, true};
    }

    std::optional<Value> find(const ExtensionKey& key) const {
        if (key.isTooLong() || key.isEmpty())
            return std::nullopt;
        for (size_t i = key.hash() & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            if (!slots_[i].used)
                return std::nullopt;
            if (slots_[i].key == key)
                return slots_[i].value;
        }
    }

    size_t size() const { return size_; }

    template <class F> void forEach(F&& f) const {
        for (const Slot& s : slots_)
            if (s.used)
                f(s.key.text(), s.value);
    }

private:
    struct Slot {
        ExtensionKey key;
        Value value{};
        bool used = false;
    };
    std::array<Slot, kSlots> slots_{};
    size_t size_ = 0;
};

} // namespace qv
