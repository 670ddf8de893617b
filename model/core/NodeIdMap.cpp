/*
 * Each call that takes an id rounds it down to the base of its block, turns the base into a block
 * index and tests the id's bit there before it touches the number. The directory holds only
 * indexes into blocks_, and values_ runs parallel to blocks_, so the three must change together.
 * Blocks are created on the way through insert, and erase drops a block with its last bit, so no
 * empty block stays behind.
 */
#include "model/core/NodeIdMap.h"

#include <algorithm>
#include <bit>

namespace qv {

namespace {

constexpr size_t kMinDirectory = 16;

// The low six bits of a base are zero, so they are shifted out: 0, 64 and 128 become 0, 1 and 2.
// The mixing then spreads such neighbours over the low bits that the callers' mask keeps.
size_t hashOf(int64_t base) {
    uint64_t x = uint64_t(base) >> 6;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return size_t(x ^ (x >> 31));
}

} // namespace

// Gives the slot that holds `base`, or the empty slot where it belongs. The directory must not be
// empty, as the mask would wrap; the loop ends because at least half the slots are free.
size_t NodeIdMap::slotOf(int64_t base) const {
    const size_t mask = directory_.size() - 1;
    size_t slot = hashOf(base) & mask;
    while (directory_[slot] != kNone && blocks_[directory_[slot]].base != base)
        slot = (slot + 1) & mask;
    return slot;
}

uint32_t NodeIdMap::blockAt(int64_t base) const {
    if (lastBlock_ != kNone && lastBase_ == base)
        return lastBlock_;
    if (directory_.empty())
        return kNone;
    const uint32_t index = directory_[slotOf(base)];
    // A miss is not remembered, so lastBlock_ never hides a block added later.
    if (index != kNone) {
        lastBase_ = base;
        lastBlock_ = index;
    }
    return index;
}

void NodeIdMap::rebuildDirectory(size_t capacity) {
    directory_.assign(capacity, kNone);
    for (uint32_t i = 0; i < blocks_.size(); ++i)
        directory_[slotOf(blocks_[i].base)] = i;
}

uint32_t NodeIdMap::blockFor(int64_t base) {
    if (const uint32_t found = blockAt(base); found != kNone)
        return found;
    // Counts the block about to be added: with 16 slots the ninth gives 18 > 16 and doubles the
    // table. Growing comes before the slot is looked up, since a rebuild moves the entries.
    if (2 * (blocks_.size() + 1) > directory_.size())
        rebuildDirectory(std::max(kMinDirectory, 2 * directory_.size()));
    const uint32_t index = uint32_t(blocks_.size());
    blocks_.push_back({base, 0});
    values_.emplace_back();
    directory_[slotOf(base)] = index;
    lastBase_ = base;
    lastBlock_ = index;
    return index;
}

void NodeIdMap::dropBlock(uint32_t index) {
    // Out of the directory, closing the gap so that every later block of the probe run can
    // still be found from its home slot.
    const size_t mask = directory_.size() - 1;
    size_t hole = slotOf(blocks_[index].base);
    directory_[hole] = kNone;
    for (size_t next = (hole + 1) & mask; directory_[next] != kNone; next = (next + 1) & mask) {
        // With 16 slots, hole 14 and next 0, an entry with home 15 stays, while one with home 13
        // moves into the hole, or its probe would stop there.
        const size_t home = hashOf(blocks_[directory_[next]].base) & mask;
        // Whether `home` lies cyclically in (hole, next]: then the entry stays where it is.
        const bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (staysPut)
            continue;
        directory_[hole] = directory_[next];
        directory_[next] = kNone;
        hole = next;
    }
    // The last block takes the emptied one's place.
    const uint32_t last = uint32_t(blocks_.size() - 1);
    if (index != last) {
        // Done before pop_back, because slotOf reads the last block's base through its old index.
        directory_[slotOf(blocks_[last].base)] = index;
        blocks_[index] = blocks_[last];
        values_[index] = values_[last];
    }
    blocks_.pop_back();
    values_.pop_back();
    // The remembered index may name the dropped block or the moved one.
    lastBlock_ = kNone;
}

std::optional<uint32_t> NodeIdMap::find(int64_t id) const {
    const uint32_t block = blockAt(baseOf(id));
    if (block == kNone || !(blocks_[block].present & bitOf(id)))
        return std::nullopt;
    return values_[block][size_t(id - baseOf(id))];
}

bool NodeIdMap::contains(int64_t id) const {
    const uint32_t block = blockAt(baseOf(id));
    return block != kNone && (blocks_[block].present & bitOf(id));
}

bool NodeIdMap::insert(int64_t id, uint32_t value) {
    const uint32_t block = blockFor(baseOf(id));
    if (blocks_[block].present & bitOf(id))
        return false;
    blocks_[block].present |= bitOf(id);
    values_[block][size_t(id - baseOf(id))] = value;
    ++size_;
    return true;
}

void NodeIdMap::assign(int64_t id, uint32_t value) {
    const uint32_t block = blockAt(baseOf(id));
    if (block != kNone && (blocks_[block].present & bitOf(id)))
        values_[block][size_t(id - baseOf(id))] = value;
}

std::optional<uint32_t> NodeIdMap::erase(int64_t id) {
    const uint32_t block = blockAt(baseOf(id));
    if (block == kNone || !(blocks_[block].present & bitOf(id)))
        return std::nullopt;
    // Read before dropBlock, which may put another block's numbers at this index.
    const uint32_t value = values_[block][size_t(id - baseOf(id))];
    blocks_[block].present &= ~bitOf(id);
    --size_;
    if (blocks_[block].present == 0)
        dropBlock(block);
    return value;
}

void NodeIdMap::clear() {
    blocks_.clear();
    values_.clear();
    directory_.clear();
    size_ = 0;
    lastBlock_ = kNone;
}

size_t NodeIdMap::countShared(const NodeIdMap& other) const {
    const NodeIdMap& fewer = blocks_.size() <= other.blocks_.size() ? *this : other;
    const NodeIdMap& more = &fewer == this ? other : *this;
    size_t shared = 0;
    for (const Block& block : fewer.blocks_)
        if (const uint32_t match = more.blockAt(block.base); match != kNone)
            shared += size_t(std::popcount(block.present & more.blocks_[match].present));
    return shared;
}

bool operator==(const NodeIdMap& a, const NodeIdMap& b) {
    if (a.size_ != b.size_ || a.blocks_.size() != b.blocks_.size())
        return false;
    // Bases are unique and the block counts match, so finding each block of `a` in `b` leaves none
    // over in `b`.
    for (const NodeIdMap::Block& block : a.blocks_) {
        const uint32_t other = b.blockAt(block.base);
        if (other == NodeIdMap::kNone || b.blocks_[other].present != block.present)
            return false;
    }
    return true;
}

} // namespace qv
