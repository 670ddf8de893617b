/*
 * Picks a shard from the mixed device and stream key, then decides under that shard's lock whether
 * the key is new. The duplicate count is kept per shard and summed on request.
 */
#include "model/core/SharedStorageTracker.h"

#include "model/core/Saturating.h"

namespace qv {

namespace {

uint64_t finishMix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t mixKey(uint32_t deviceID, uint64_t streamID) {
    return finishMix(streamID + uint64_t(deviceID) * 0x9E3779B97F4A7C15ull);
}

} // namespace

size_t SharedStorageTracker::KeyHash::operator()(const Key& k) const noexcept {
    // The low bits chose the shard already; the map inside a shard buckets on the rest.
    return size_t(mixKey(k.deviceID, k.streamID) >> 5);
}

size_t SharedStorageTracker::shardIndex(uint32_t deviceID, uint64_t streamID) {
    // The mask needs a power of two: 32 shards keep five bits, the same five KeyHash shifts away,
    // so the two must change together.
    return size_t(mixKey(deviceID, streamID) & (kShardCount - 1));
}

bool SharedStorageTracker::registerNode(uint32_t deviceID, uint64_t streamID, FileNode& node) {
    Shard& shard = shards_[shardIndex(deviceID, streamID)];
    std::lock_guard lock(shard.mutex);
    auto [it, inserted] = shard.firstSeen.try_emplace(Key{deviceID, streamID}, &node);
    if (inserted)
        return true;
    FileNode& first = *it->second;
    // The flag doubles as the mark that this stream is counted: three calls with one key return
    // true, false, false and add 1.
    if (!first.sharesStorage()) {
        first.setSharesStorage(true);
        shard.duplicateStreams = satAdd(shard.duplicateStreams, 1);
    }
    return false;
}

int64_t SharedStorageTracker::duplicateStreamCount() const {
    int64_t total = 0;
    for (const Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        total = satAdd(total, shard.duplicateStreams);
    }
    return total;
}

} // namespace qv
