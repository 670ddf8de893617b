#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qv {

// Where this system registers installed applications.
struct ApplicationFolders {
    // The "applications" folders of the data directories, most important first: their
    // desktop files name the applications by desktop-file id.
    std::vector<std::string> desktopFileFolders;
    // The Flatpak installations' "app" folders: one folder per installed application id.
    std::vector<std::string> flatpakAppFolders;

    // The user's data folder (`xdgDataHome` when it is an absolute path, else
    // home/.local/share) and then every absolute entry of `xdgDataDirs` (a colon-separated
    // list; "/usr/local/share:/usr/share" when it is unset or empty), each with
    // "applications" appended, then the user's and the system's Flatpak exports; the user's
    // and the system's Flatpak "app" folders. Relative entries are ignored, as the
    // base-directory rules say.
    static ApplicationFolders fromEnvironment(std::string_view home, const char* xdgDataHome,
                                              const char* xdgDataDirs);
    // fromEnvironment with $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static ApplicationFolders forUser(std::string_view home);
};

// The ids of the installed applications: every desktop-file id (the file's path below its
// "applications" folder with "/" turned into "-" and ".desktop" dropped, so
// applications/kde/org.kde.Foo.desktop is "kde-org.kde.Foo") and every Flatpak application
// id (a folder in a Flatpak "app" folder). Reads the folders only, never a file; unreadable or
// missing ones add nothing, and a FIFO or other special file in a folder's or an entry's place
// neither blocks nor counts. Folders reached through symbolic links are not entered (no
// loops); a linked desktop file counts. Safe on any thread.
std::unordered_set<std::string> installedApplicationIDs(const ApplicationFolders& folders);

// The candidates, each once, that no installed application claims (ids compare as bytes).
std::unordered_set<std::string> unclaimedApplicationIDs(const std::vector<std::string>& candidates,
                                                        const ApplicationFolders& folders);

} // namespace qv
