#include "platform/Trash.h"

#include "platform/ErrorText.h"
#include "platform/FileTreeWalker.h"
#include "platform/ItemPath.h"
#include "platform/MountTable.h"
#include "platform/OpenedItem.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr std::string_view kAttempt = "Couldn't move it to the Trash";
constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::string_view kTrashInside = "The Trash folder is inside it";
constexpr std::string_view kInTheTrash = "It is in the Trash already";
// Enough for any real pile of same-named items; past it something else is wrong.
constexpr int kMaxNumberedNames = 10000;

// A trash folder, open: its files/ and info/ and what its Path keys are relative to.
struct TrashFolder {
    UniqueFd folder;
    UniqueFd files;
    UniqueFd info;
    std::string pathBase; // the volume's mount point; empty for absolute paths (the home trash)
};

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Opens the subfolder `name`, making it (ours alone) when missing. It must be a real folder:
// a link put in its place could send items anywhere.
int openOrMakeFolder(int parentFd, const char* name, UniqueFd& folder) {
    if (::mkdirat(parentFd, name, S_IRWXU) != 0 && errno != EEXIST)
        return errno;
    folder = UniqueFd(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder ? 0 : errno;
}

int openFilesAndInfo(TrashFolder& trash) {
    if (int error = openOrMakeFolder(trash.folder.get(), "files", trash.files))
        return error;
    return openOrMakeFolder(trash.folder.get(), "info", trash.info);
}

// Makes the missing folders of an absolute path, private to the user like the data folder
// that holds the home trash.
int makeFolders(const std::string& path) {
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return errno;
        if (end == std::string::npos)
            return 0;
    }
}

// The folder, or the nearest folder above it that exists, open; `status` tells of it.
UniqueFd openNearest(std::string path, struct stat& status) {
    for (;;) {
        UniqueFd folder(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (folder && ::fstat(folder.get(), &status) == 0)
            return folder;
        if (path == "/")
            return {};
        path = parentOf(path);
    }
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, length);
}

// The name in files/ for the n-th try: the item's own name, then "name.2", "name.3"…, cut
// so that the info file's name still fits (never in the middle of a UTF-8 sequence).
std::string numberedName(const std::string& name, int attempt) {
    std::string suffix = attempt == 1 ? "" : "." + std::to_string(attempt);
    size_t room = NAME_MAX - kInfoSuffix.size() - suffix.size();
    std::string base = name;
    if (base.size() > room) {
        // Back to the first byte of the last sequence; drop it when the cut left it short.
        size_t start = room;
        while (start > 0 && (static_cast<unsigned char>(base[start]) & 0xC0) == 0x80)
            --start;
        const auto lead = static_cast<unsigned char>(base[start]);
        const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        base.resize(start + length <= room ? room : start);
    }
    return base + suffix;
}

// Puts the item into the trash folder: the info file first, made with O_EXCL so that it
// claims its name, then the item itself under the same name. Fails with EXDEV when the item
// can't be renamed there, so that the caller can try another trash.
std::optional<TreeFailure> putInto(const TrashFolder& trash, int folderFd, const std::string& name,
                                   const std::string& originalPath) {
    std::string info =
        "[Trash Info]\nPath=" + Trash::encodePath(originalPath) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt <= kMaxNumberedNames; ++attempt) {
        const std::string trashName = numberedName(name, attempt);
        const std::string infoName = trashName + std::string(kInfoSuffix);
        UniqueFd infoFile(::openat(trash.info.get(), infoName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!infoFile) {
            if (errno == EEXIST)
                continue;
            return TreeFailure::because("Its information file couldn't be written: " + errorText(errno));
        }
        auto dropInfo = [&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); };
        int error = writeAll(infoFile.get(), info.data(), info.size());
        if (int closeError = infoFile.close(); error == 0)
            error = closeError;
        if (error != 0) {
            dropInfo();
            return TreeFailure::because("Its information file couldn't be written: " + errorText(error));
        }
        // An entry left in files/ by an interrupted trash: its name is taken.
        struct stat taken {};
        if (::fstatat(trash.files.get(), trashName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            dropInfo();
            continue;
        }
        int moved =
            ::renameat2(folderFd, name.c_str(), trash.files.get(), trashName.c_str(), RENAME_NOREPLACE);
        // A file system that can't promise not to replace: the info file made with O_EXCL
        // holds the name, and it was free a moment ago, as the trash layout intends.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
            moved = ::renameat(folderFd, name.c_str(), trash.files.get(), trashName.c_str());
        if (moved == 0)
            return std::nullopt;
        error = errno;
        dropInfo();
        if (error != EEXIST)
            return TreeFailure::fromErrno(error);
    }
    return TreeFailure::because("The Trash holds too many items of that name");
}

} // namespace

Trash::Trash(Locations locations, uid_t user) : locations_(std::move(locations)), user_(user) {}

Trash Trash::forCurrentUser() {
    std::string dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        dataHome = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        dataHome = std::string(home) + "/.local/share";
    return Trash(
        {.homeTrash = dataHome.empty() ? "" : dataHome + "/Trash", .topDirectoryOf = systemTopDirectory},
        ::geteuid());
}

std::string Trash::encodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool isUnreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= '0' && byte <= '9') ||
                                  std::string_view("-_.!~*'()/").find(c) != std::string_view::npos;
        if (isUnreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0xF]);
        }
    }
    return encoded;
}

std::optional<std::string> Trash::systemTopDirectory(const std::string& path, dev_t device) {
    std::vector<MountInfoEntry> entries = MountTable().entries();
    if (const MountInfoEntry* mount = mountHolding(entries, path);
        mount && makedev(mount->major, mount->minor) == device)
        return mount->mountPoint;
    // The table doesn't know (a nested btrfs subvolume has a device of its own), or it could
    // not be read: the highest folder above the item on the same device.
    std::optional<std::string> top;
    for (std::string folder = parentOf(path);; folder = parentOf(folder)) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || status.st_dev != device)
            break;
        top = folder;
        if (folder == "/")
            break;
    }
    return top;
}

namespace {

// The volume trash, opened: see Trash::volumeTrashFolder.
std::string openVolumeTrash(const std::string& topDirectory, uid_t user, TrashFolder& trash,
                            std::string& path) {
    UniqueFd top(::open(topDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top)
        return "Its volume can't be opened: " + errorText(errno);
    const std::string userName = std::to_string(user);

    // Prepared by an administrator for all users; a link or a folder without the sticky bit
    // may be someone's trap and is passed over.
    struct stat shared {};
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        UniqueFd sharedFolder(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat own {};
        if (sharedFolder && openOrMakeFolder(sharedFolder.get(), userName.c_str(), trash.folder) == 0 &&
            ::fstat(trash.folder.get(), &own) == 0 && own.st_uid == user) {
            path = ItemPath{topDirectory, ".Trash/" + userName}.full();
            return {};
        }
        trash.folder.reset();
    }

    const std::string ownName = ".Trash-" + userName;
    path = ItemPath{topDirectory, ownName}.full();
    if (int error = openOrMakeFolder(top.get(), ownName.c_str(), trash.folder))
        return error == ELOOP || error == ENOTDIR
                   ? "“" + ownName + "” on its volume isn't a folder"
                   : "Its volume's Trash folder can't be made: " + errorText(error);
    struct stat own {};
    if (::fstat(trash.folder.get(), &own) != 0)
        return errorText(errno);
    if (own.st_uid != user) {
        trash.folder.reset();
        return "“" + ownName + "” on its volume belongs to another user";
    }
    return {};
}

} // namespace

Trash::VolumeTrash Trash::volumeTrashFolder(const std::string& topDirectory) const {
    TrashFolder trash;
    VolumeTrash result;
    result.failure = openVolumeTrash(topDirectory, user_, trash, result.folder);
    if (!result.failure.empty())
        result.folder.clear();
    return result;
}

FileOperationResult Trash::moveToTrash(const std::string& path, const FileOperationControl& control) const {
    auto failed = [](std::string_view reason) {
        return FileOperationResult::failure(failureSentence(kAttempt, reason));
    };
    if (control.isCancelled())
        return FileOperationResult::cancelled("The move to the Trash was cancelled.");
    auto opened = OpenedItem::open(path, control.scanRoot);
    if (auto* failure = std::get_if<TreeFailure>(&opened))
        return FileOperationResult::failure(failureMessage(kAttempt, *failure));
    const OpenedItem& found = std::get<OpenedItem>(opened);
    const ItemPath& item = found.path;
    const UniqueFd& folder = found.folder;
    const struct stat& status = found.item;
    struct stat folderStatus {};
    if (::fstat(folder.get(), &folderStatus) != 0)
        return failed(errorText(errno));
    const std::string realPath = ItemPath{found.canonicalFolder, item.name}.full();
    auto trashed = [&control] {
        control.report(0, 1);
        return FileOperationResult::success();
    };
    if (isWhereAVolumeIsMounted(folder.get(), item.name.c_str(), status, folderStatus.st_dev))
        return failed(kVolumeMountedThere);

    // Checked before anything is made in the Trash, so that a refused item stays as it was.
    auto holdsTheTrash = [&](int trashFolderFd) {
        return S_ISDIR(status.st_mode) && folderLiesInside(trashFolderFd, status);
    };
    // Trashed once more, an item of the Trash would lose what puts it back, and the Trash's
    // own folders would leave it without them.
    auto isInTheTrash = [&](int trashFolderFd) {
        struct stat trashStatus {};
        return ::fstat(trashFolderFd, &trashStatus) == 0 && folderLiesInside(folder.get(), trashStatus);
    };
    auto put = [&](TrashFolder& trash) -> std::optional<TreeFailure> {
        if (holdsTheTrash(trash.folder.get()))
            return TreeFailure::because(std::string(kTrashInside));
        if (isInTheTrash(trash.folder.get()))
            return TreeFailure::because(std::string(kInTheTrash));
        if (int error = openFilesAndInfo(trash))
            return TreeFailure::because("The Trash folder can't be used: " + errorText(error));
        std::string original = realPath;
        if (!trash.pathBase.empty() && trash.pathBase != realPath && isAtOrUnder(realPath, trash.pathBase))
            original = realPath.substr(trash.pathBase == "/" ? 1 : trash.pathBase.size() + 1);
        return putInto(trash, folder.get(), item.name, original);
    };

    const std::string& home = locations_.homeTrash;
    struct stat nearestStatus {};
    UniqueFd nearest = home.empty() ? UniqueFd() : openNearest(home, nearestStatus);
    if (nearest && nearestStatus.st_dev == status.st_dev) {
        // Nor is the Trash made inside an item that is to go into it.
        if (holdsTheTrash(nearest.get()))
            return failed(kTrashInside);
        TrashFolder trash;
        if (int error = makeFolders(home))
            return failed("The Trash folder can't be made: " + errorText(error));
        trash.folder = UniqueFd(::open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!trash.folder)
            return failed("The Trash folder can't be opened: " + errorText(errno));
        std::optional<TreeFailure> failure = put(trash);
        if (!failure)
            return trashed();
        // The same device seen through another mount (a bind mount): its own volume's trash
        // may still take it.
        if (failure->error != EXDEV)
            return failed(failure->text());
    }

    std::optional<std::string> top =
        locations_.topDirectoryOf ? locations_.topDirectoryOf(realPath, status.st_dev) : std::nullopt;
    if (!top)
        return failed("Its volume has no Trash folder that can be used");
    TrashFolder trash;
    std::string trashPath;
    if (std::string reason = openVolumeTrash(*top, user_, trash, trashPath); !reason.empty())
        return failed(reason);
    struct stat trashStatus {};
    if (::fstat(trash.folder.get(), &trashStatus) != 0 || trashStatus.st_dev != status.st_dev)
        return failed("Its volume has no Trash folder that can be used");
    trash.pathBase = *top;
    if (std::optional<TreeFailure> failure = put(trash))
        return failed(failure->text());
    return trashed();
}

} // namespace qv
