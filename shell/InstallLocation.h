#pragma once

#include <string_view>

namespace qv {

// Where the running program lies. Linux has neither disk images nor translocated copies,
// but the notice that depends on them is kept, so the check stays one rule for every system.
enum class InstallLocation { applications, diskImage, translocated, other, developmentBuild };

// Pure: looks only at the two paths, `programFolder` being the folder the executable runs
// from with a trailing slash. Tests, in order: a path containing
// "/AppTranslocation/" is translocated; "/DerivedData/" a development build; a path under
// "/Volumes/" a disk image; under "/Applications/" or the home folder's "Applications/"
// folder the applications folder; anything else other.
InstallLocation detectInstallLocation(std::string_view programFolder, std::string_view homePath);

} // namespace qv
