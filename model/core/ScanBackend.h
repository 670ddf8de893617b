#pragma once

#include "model/core/Cancellation.h"
#include "model/core/SpaceAccounting.h"

#include <string>

namespace qv {

// The one operation both scan engines offer. `root` is the absolute path (raw bytes)
// of a folder or volume. Throws ScanCancelled when `cancel` fires; an unreadable
// folder is never an error (it becomes a restricted node).
class ScanBackend {
public:
    virtual ~ScanBackend() = default;
    virtual ScanResult scan(const std::string& root, const CancellationToken& cancel) = 0;
};

} // namespace qv
