#pragma once

#include "model/core/FileNode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace qv {

// Remembers, for one scan, the first node met for each shared data stream (a clone or a
// hard-linked file), so its space is charged once and every node that shares it is
// flagged. Called from every scan thread at once; the table is spread over 32 shards,
// each behind its own lock, and a call holds exactly one of them.
class SharedStorageTracker {
public:
    struct Key {
        uint32_t deviceID = 0;
        uint64_t streamID = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    static constexpr size_t kShardCount = 32;

    SharedStorageTracker() = default;
    SharedStorageTracker(const SharedStorageTracker&) = delete;
    SharedStorageTracker& operator=(const SharedStorageTracker&) = delete;

    // True when the key is met for the first time in this scan. Otherwise false, and the
    // first node met with the key gets sharesStorage (the caller flags `node` and takes
    // its allocated size off). Keeps a reference to the first node until the tracker goes.
    bool registerNode(uint32_t deviceID, uint64_t streamID, FileNode& node);

    // Keys met more than once so far; each stream counts once however often it recurs.
    int64_t duplicateStreamCount() const;

    // The shard a key lives in: the SplitMix64 finishing mix of
    // streamID + deviceID * 0x9E3779B97F4A7C15, low five bits.
    static size_t shardIndex(uint32_t deviceID, uint64_t streamID);

private:
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    // Each shard on its own cache line so threads that hit neighbouring shards do not
    // slow each other down.
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::unordered_map<Key, FileNodePtr, KeyHash> firstSeen;
        int64_t duplicateStreams = 0;
    };

    std::array<Shard, kShardCount> shards_;
};

} // namespace qv
