#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What kind of place a source is. Volumes of every kind are "volume-rooted": the map may add
// the volume's free and inaccessible space at their root; a favourite folder is not.
enum class ScanSourceKind { internalVolume, externalVolume, networkVolume, favoriteFolder };

inline bool isVolumeRooted(ScanSourceKind kind) {
    return kind != ScanSourceKind::favoriteFolder;
}

// A place the user can scan: the startup disk, another mounted volume or a favourite folder,
// with the record of its last scan and, for volumes, their capacities.
//
// `url` is the absolute path of the mount point or folder as the file system's raw bytes; it
// is what a scan of the source scans and is never re-encoded. `displayName` is only for
// showing.
//
// Ids: the startup disk and every volume get a fresh id each run; a volume keeps its id while it
// stays mounted (the volume list is rebuilt on every mount change and matched by `url`).
// Favourites keep theirs across runs through the favourites file.
//
// Why the last scan could not read the source's own folder.
enum class ScanRootFault {
    noAccess,   // the folder is there, but the system refused to read it
    notFound,   // nothing is there (moved, renamed, deleted, or its disk is not mounted)
    notAFolder, // a file, a FIFO or anything else but a folder is there
};

// Equality compares every field, so two sources that differ only in their last-scan record
// are different values with the same identity (`id`).
struct ScanSource {
    QUuid id;
    std::string url;
    QString displayName;
    ScanSourceKind kind = ScanSourceKind::favoriteFolder;
    std::optional<QDateTime> lastScanDate;
    std::optional<int64_t> lastScanAllocatedSize;
    std::optional<int64_t> volumeAvailableCapacity;
    std::optional<int64_t> volumeTotalCapacity;
    bool lastScanWasRestricted = false;
    // What kept the last scan out, when lastScanWasRestricted.
    ScanRootFault lastScanRootFault = ScanRootFault::noAccess;

    bool operator==(const ScanSource&) const = default;
};

// A name to show for a raw-byte path: its last path component, with bytes that are not valid
// UTF-8 shown as replacement characters.
QString displayNameForPath(std::string_view path);

// The path with "." and ".." steps, doubled separators and trailing separators taken out,
// as text only: nothing is looked up on disk, so it is safe for paths on dead mounts.
// "/" stays "/"; an empty path stays empty.
std::string lexicallyNormalPath(std::string_view path);

// Whether a scan rooted at `root` takes in `folder` (both absolute): the root is the folder
// or lies above it, and none of `mountPoints` lies below the root and at or above the
// folder, since a scan leaves mount points alone. Paths are compared as text, after
// lexicallyNormalPath, so nothing on disk is touched.
bool scanHoldsFolder(std::string_view root, std::string_view folder,
                     const std::vector<std::string>& mountPoints);

} // namespace qv
