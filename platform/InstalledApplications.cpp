#include "platform/InstalledApplications.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qv {

namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";
// Desktop files sit at most a level or two down; the bound keeps a pathological folder
// (or one that a bind mount makes endless) from holding the look-up up.
constexpr size_t kMaxDepth = 16;

std::string joinFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

enum class EntryKind { other, folder, file };

// Symbolic links to files count as the file; links to folders are not followed.
EntryKind kindOf(int dirfd, const struct dirent* entry) {
    struct stat st {};
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
        // The file system doesn't say; ask for the entry itself, not what it points to.
        if (::fstatat(dirfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::other;
        type = S_ISDIR(st.st_mode)   ? DT_DIR
               : S_ISREG(st.st_mode) ? DT_REG
               : S_ISLNK(st.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
    }
    switch (type) {
    case DT_DIR:
        return EntryKind::folder;
    case DT_REG:
        return EntryKind::file;
    case DT_LNK:
        return ::fstatat(dirfd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode) ? EntryKind::file
                                                                                   : EntryKind::other;
    default:
        return EntryKind::other;
    }
}

// Calls `visit(name, kind)` for each entry of the folder open at `fd` (which it closes).
template <class Visit> void listFolder(int fd, Visit&& visit) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        visit(name, kindOf(::dirfd(dir), entry));
    }
    ::closedir(dir);
}

// Walks one applications folder without recursion, each subfolder opened relative to its
// parent's descriptor.
void addDesktopFileIDs(const std::string& root, std::unordered_set<std::string>& ids) {
    struct Pending {
        std::string path;   // for opening
        std::string prefix; // the id prefix: subfolder names joined with "-"
        size_t depth;
    };
    std::vector<Pending> pending{{root, "", 0}};
    while (!pending.empty()) {
        Pending folder = std::move(pending.back());
        pending.pop_back();
        // The applications folder itself may be a link; below it, links to folders are skipped.
        // O_DIRECTORY refuses a FIFO in the folder's place before it could wait for a writer;
        // O_NONBLOCK says so once more.
        const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC |
                                                       (folder.depth > 0 ? O_NOFOLLOW : 0));
        if (fd < 0)
            continue;
        listFolder(fd, [&](std::string_view name, EntryKind kind) {
            if (kind == EntryKind::folder) {
                if (folder.depth + 1 < kMaxDepth)
                    pending.push_back({joinFolder(folder.path, name), folder.prefix + std::string(name) + "-",
                                       folder.depth + 1});
                return;
            }
            if (kind == EntryKind::file && name.size() > kDesktopSuffix.size() &&
                name.substr(name.size() - kDesktopSuffix.size()) == kDesktopSuffix)
                ids.insert(folder.prefix + std::string(name.substr(0, name.size() - kDesktopSuffix.size())));
        });
    }
}

// An installed Flatpak is a folder named by its id; anything else there installs nothing.
void addFlatpakIDs(const std::string& folder, std::unordered_set<std::string>& ids) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    listFolder(fd, [&](std::string_view name, EntryKind kind) {
        if (kind == EntryKind::folder && !name.empty() && name[0] != '.')
            ids.emplace(name);
    });
}

} // namespace

ApplicationFolders ApplicationFolders::fromEnvironment(std::string_view home, const char* xdgDataHome,
                                                       const char* xdgDataDirs) {
    ApplicationFolders folders;
    std::string dataHome;
    if (isAbsolute(xdgDataHome))
        dataHome = xdgDataHome;
    else if (!home.empty())
        dataHome = joinFolder(joinFolder(home, ".local"), "share");
    if (!dataHome.empty())
        folders.desktopFileFolders.push_back(joinFolder(dataHome, "applications"));

    std::string_view dirs = (xdgDataDirs && *xdgDataDirs) ? xdgDataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir[0] == '/')
            folders.desktopFileFolders.push_back(joinFolder(dir, "applications"));
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }

    // Flatpak exports its applications' entries here and adds these folders to the data
    // directories of a login session; a program started some other way may not have them.
    const auto flatpakExports = [](std::string_view flatpak) {
        return joinFolder(joinFolder(joinFolder(flatpak, "exports"), "share"), "applications");
    };
    // A session's data directories already name them: each folder is read once.
    const auto addFlatpak = [&](std::string_view flatpak) {
        std::string exports = flatpakExports(flatpak);
        if (std::find(folders.desktopFileFolders.begin(), folders.desktopFileFolders.end(), exports) ==
            folders.desktopFileFolders.end())
            folders.desktopFileFolders.push_back(std::move(exports));
        folders.flatpakAppFolders.push_back(joinFolder(flatpak, "app"));
    };
    if (!dataHome.empty())
        addFlatpak(joinFolder(dataHome, "flatpak"));
    addFlatpak("/var/lib/flatpak");
    return folders;
}

ApplicationFolders ApplicationFolders::forUser(std::string_view home) {
    return fromEnvironment(home, std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"));
}

std::unordered_set<std::string> installedApplicationIDs(const ApplicationFolders& folders) {
    std::unordered_set<std::string> ids;
    for (const std::string& folder : folders.desktopFileFolders)
        addDesktopFileIDs(folder, ids);
    for (const std::string& folder : folders.flatpakAppFolders)
        addFlatpakIDs(folder, ids);
    return ids;
}

std::unordered_set<std::string> unclaimedApplicationIDs(const std::vector<std::string>& candidates,
                                                        const ApplicationFolders& folders) {
    std::unordered_set<std::string> unclaimed;
    if (candidates.empty())
        return unclaimed;
    const std::unordered_set<std::string> installed = installedApplicationIDs(folders);
    for (const std::string& candidate : candidates)
        if (!installed.contains(candidate))
            unclaimed.insert(candidate);
    return unclaimed;
}

} // namespace qv
