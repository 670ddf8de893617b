#pragma once

#include <string>

namespace qv {

// Whether the system refuses to list the folder at `path` for want of permission. Only a
// refusal counts: a folder that does not exist, or a path that names something else, says
// nothing about access and answers false, as does a folder that opens.
bool folderListingRefused(const std::string& path);

} // namespace qv
