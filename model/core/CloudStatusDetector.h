#pragma once

#include "model/core/FileNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Decides a node's cloud state from the item's BSD flags and its path. Linux file systems
// report no dataless flag, so in practice only the path rule applies here; the flag test
// stays so records that do carry it are read the same way.
class CloudStatusDetector {
public:
    static constexpr uint32_t kDatalessFlag = 0x40000000;

    // First rule that applies: the dataless flag gives a placeholder; a path that begins
    // with one of `cloudPrefixes` (case-sensitive, in list order) a downloaded copy;
    // anything else is not a cloud item. Pure; safe from any thread.
    CloudStatus status(uint32_t flags, std::string_view path,
                       const std::vector<std::string>& cloudPrefixes) const;

    // The user's cloud storage folders under `home` (a path without trailing separator):
    // home + "/Library/Mobile Documents/" and home + "/Library/CloudStorage/".
    static std::vector<std::string> cloudPrefixes(std::string_view home);

    // The current user's home folder: $HOME when set, otherwise the password database;
    // trailing separators removed ("/" becomes ""). None when neither gives one.
    static std::optional<std::string> homeFolder();

    // cloudPrefixes of homeFolder(), or none at all when there is no home folder.
    static std::vector<std::string> currentUserCloudPrefixes();
};

} // namespace qv
