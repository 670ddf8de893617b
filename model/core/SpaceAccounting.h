#pragma once

#include "model/core/FileNode.h"
#include "model/core/Saturating.h"

#include <algorithm>
#include <cstdint>

namespace qv {

// Capacity figures of one scan. The map later replaces enumeratedAllocatedSize with
// the root's current size after removals; the rest keep the scan's values.
struct SpaceAccounting {
    int64_t volumeTotalCapacity = 0;     // 0 when unreadable
    int64_t volumeAvailableCapacity = 0; // 0 when unreadable
    int64_t enumeratedAllocatedSize = 0;
    int64_t restrictedPathCount = 0;

    // What the volume has in use. Capacities of an unreadable volume are 0: the difference
    // saturates rather than wrap around.
    int64_t usedCapacity() const { return satSub(volumeTotalCapacity, volumeAvailableCapacity); }

    // The space the volume has in use that the scan did not reach: used minus scanned,
    // never below 0 (a scan may count more than the volume says is in use, e.g. when the
    // capacities are unreadable).
    int64_t inaccessibleSpace() const {
        return std::max<int64_t>(satSub(usedCapacity(), enumeratedAllocatedSize), 0);
    }

    friend bool operator==(const SpaceAccounting&, const SpaceAccounting&) = default;
};

struct ScanResult {
    FileNodePtr root;
    SpaceAccounting accounting;
};

} // namespace qv
