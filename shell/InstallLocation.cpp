#include "shell/InstallLocation.h"

#include <string>

namespace qv {

InstallLocation detectInstallLocation(std::string_view programFolder, std::string_view homePath) {
    if (programFolder.find("/AppTranslocation/") != std::string_view::npos)
        return InstallLocation::translocated;
    if (programFolder.find("/DerivedData/") != std::string_view::npos)
        return InstallLocation::developmentBuild;
    if (programFolder.starts_with("/Volumes/"))
        return InstallLocation::diskImage;
    if (programFolder.starts_with("/Applications/"))
        return InstallLocation::applications;
    if (programFolder.starts_with(std::string(homePath) + "/Applications/"))
        return InstallLocation::applications;
    return InstallLocation::other;
}

} // namespace qv
