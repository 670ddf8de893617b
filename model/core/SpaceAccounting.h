#pragma once

#include "model/core/FileNode.h"

#include <cstdint>

namespace qv {

// Capacity figures of one scan. The map later replaces enumeratedAllocatedSize with
// the root's current size after removals; the rest keep the scan's values.
struct SpaceAccounting {
    int64_t volumeTotalCapacity = 0;     // 0 when unreadable
    int64_t volumeAvailableCapacity = 0; // 0 when unreadable
    int64_t enumeratedAllocatedSize = 0;
    int64_t restrictedPathCount = 0;

    friend bool operator==(const SpaceAccounting&, const SpaceAccounting&) = default;
};

struct ScanResult {
    FileNodePtr root;
    SpaceAccounting accounting;
};

} // namespace qv
