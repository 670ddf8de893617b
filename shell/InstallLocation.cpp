/*
 * Classifies the path a program runs from by fixed folder names, the first match deciding.
 */
#include "shell/InstallLocation.h"

#include <string>

namespace qv {

InstallLocation detectInstallLocation(std::string_view bundlePath, std::string_view homePath) {
    if (bundlePath.find("/AppTranslocation/") != std::string_view::npos)
        return InstallLocation::translocated;
    if (bundlePath.find("/DerivedData/") != std::string_view::npos)
        return InstallLocation::developmentBuild;
    if (bundlePath.starts_with("/Volumes/"))
        return InstallLocation::diskImage;
    if (bundlePath.starts_with("/Applications/"))
        return InstallLocation::applications;
    // `homePath` comes without a trailing slash: "/Users/me" gives the prefix
    // "/Users/me/Applications/", which "/Users/me/Applications/X.app" matches.
    if (bundlePath.starts_with(std::string(homePath) + "/Applications/"))
        return InstallLocation::applications;
    return InstallLocation::other;
}

} // namespace qv
