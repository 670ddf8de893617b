#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// A set of node ids, each with a number kept beside it, made for a million ids at a time.
// Node ids come from one counter and the children of a folder are made together, so the ids
// a list holds mostly lie close together: they are kept in blocks of 64 consecutive ids (a
// bit each and 64 numbers), found through a small table of blocks, and the last block used is
// remembered. An id next to the last one is then a bit and an array index away, where a hash
// set would miss the cache for every id. A block's bits sit apart from its numbers, so that the
// lookups of a million ids in no order stay within a few hundred kilobytes. Scattered ids cost
// a block each (about 270 bytes).
//
// Not for use by two threads at once: lookups remember the block they found.
class NodeIdMap {
public:
    bool contains(int64_t id) const;
    size_t count(int64_t id) const { return contains(id) ? 1 : 0; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The number kept with `id`, if it is in the set.
    std::optional<uint32_t> find(int64_t id) const;
    // Adds `id` with `value`; false, and nothing changes, when it is in the set already.
    bool insert(int64_t id, uint32_t value);
    // Changes the number of an id in the set; does nothing for another id.
    void assign(int64_t id, uint32_t value);
    // Takes `id` out; its number, or none when it was not in the set.
    std::optional<uint32_t> erase(int64_t id);
    void clear();

    // How many ids the two have in common: a block at a time, not an id at a time.
    size_t countShared(const NodeIdMap& other) const;

    // Every id with its number, in no particular order.
    template <class Visit> void forEach(Visit&& visit) const {
        for (size_t b = 0; b < blocks_.size(); ++b)
            for (unsigned bit = 0; bit < 64; ++bit)
                if (blocks_[b].present & (uint64_t(1) << bit))
                    visit(blocks_[b].base + int64_t(bit), values_[b][bit]);
    }

    // The same ids, whatever their numbers.
    friend bool operator==(const NodeIdMap& a, const NodeIdMap& b);

private:
    struct Block {
        int64_t base = 0; // a multiple of 64
        uint64_t present = 0;
    };
    using Values = std::array<uint32_t, 64>;

    static constexpr uint32_t kNone = UINT32_MAX;

    static int64_t baseOf(int64_t id) { return id & ~int64_t(63); }
    static uint64_t bitOf(int64_t id) { return uint64_t(1) << unsigned(id - baseOf(id)); }
    // The index of the block of ids starting at `base`, or kNone.
    uint32_t blockAt(int64_t base) const;
    uint32_t blockFor(int64_t base);
    void dropBlock(uint32_t index);
    size_t slotOf(int64_t base) const;
    void rebuildDirectory(size_t capacity);

    // Blocks in use and their numbers, by index; an emptied block is moved out at once.
    std::vector<Block> blocks_;
    std::vector<Values> values_;
    // Open addressing from a block's base to its index (kNone: empty), linear probing, a
    // power of two at most half full.
    std::vector<uint32_t> directory_;
    size_t size_ = 0;
    mutable int64_t lastBase_ = 0;
    mutable uint32_t lastBlock_ = kNone;
};

} // namespace qv
