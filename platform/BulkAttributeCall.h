#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/sysmacros.h>
#include <sys/types.h>

// Linux has no call that lists a directory together with the attributes of every
// entry. This layer is ours: it lists an open directory with getdents64 and asks
// statx about each entry, and packs the answers into records laid out the way the
// bulk directory reader decodes them. Nothing here follows a symbolic link or
// triggers an automount.
//
// Record layout, fields packed without gaps, every field a multiple of 4 bytes and
// only the attributes listed in the record's returned set present, in this order:
//   u32 record length (bytes from this field to the next record)
//   u32 × 5 returned attributes (common, volume, directory, file, extended)
//   u32 error                          common kCommonError, only for an entry statx failed on
//   i32 offset + u32 length           common kCommonName; the offset counts from this
//                                      reference, the length includes the NUL
//   u32 object type                    common kCommonType
//   i64 seconds + i64 nanoseconds     common kCommonMtime
//   u32 flags                          common kCommonFlags
//   u64 file id                        common kCommonIno
//   u32 link count                     file kFileNlink
//   i64 allocated size                 file kFileBlocks
//   i64 data length                    file kFileSize
//   u32 device id                      extended kExtendedDev
//   u64 clone id                       extended kExtendedCloneID (never returned here)
//   the name's bytes and its NUL, padded with zeros to a multiple of 4
// Multi-byte fields are in host byte order and not necessarily 8-byte aligned.

namespace qv::platform {

struct AttrList {
    uint16_t bitmapCount = 0; // must be kAttrBitMapCount
    uint16_t reserved = 0;
    uint32_t commonAttr = 0;
    uint32_t volAttr = 0;
    uint32_t dirAttr = 0;
    uint32_t fileAttr = 0;
    uint32_t extendedAttr = 0; // the extended group, read only with kOptionExtended
};

inline constexpr uint16_t kAttrBitMapCount = 5;

// Common group: what getdents64 and statx give for any entry.
inline constexpr uint32_t kCommonName = 0x00000001;     // d_name
inline constexpr uint32_t kCommonType = 0x00000008;     // stx_mode & S_IFMT, else d_type
inline constexpr uint32_t kCommonMtime = 0x00000400;    // stx_mtime
inline constexpr uint32_t kCommonFlags = 0x00040000;    // always 0: no statx field maps to these flags
inline constexpr uint32_t kCommonIno = 0x02000000;      // stx_ino
inline constexpr uint32_t kCommonError = 0x20000000;    // the errno of a statx that failed
inline constexpr uint32_t kCommonReturned = 0x80000000; // the record's returned set

// File group. Returned for every entry that is not a directory.
inline constexpr uint32_t kFileNlink = 0x00000001;  // stx_nlink
inline constexpr uint32_t kFileBlocks = 0x00000004; // stx_blocks, in bytes
inline constexpr uint32_t kFileSize = 0x00000200;   // stx_size

// Extended group (the request's extendedAttr, read with kOptionExtended).
inline constexpr uint32_t kExtendedDev = 0x00000040;     // stx_dev_major and stx_dev_minor
inline constexpr uint32_t kExtendedCloneID = 0x00000100; // no statx field: never returned

// Options. Links are never followed, so kOptionNoFollow is accepted and changes nothing.
inline constexpr uint64_t kOptionNoFollow = 0x00000001;
inline constexpr uint64_t kOptionExtended = 0x00000020;

// Object types.
inline constexpr uint32_t kObjTypeNone = 0;
inline constexpr uint32_t kObjTypeRegular = 1;
inline constexpr uint32_t kObjTypeDirectory = 2;
inline constexpr uint32_t kObjTypeBlockDevice = 3;
inline constexpr uint32_t kObjTypeCharDevice = 4;
inline constexpr uint32_t kObjTypeSymlink = 5;
inline constexpr uint32_t kObjTypeSocket = 6;
inline constexpr uint32_t kObjTypeFifo = 7;

// The largest record any entry can take: every fixed field plus a name of NAME_MAX
// bytes. A buffer smaller than this is refused, so a call always makes progress.
inline constexpr size_t kMaxFixedRecordSize = 4 + 20 + 4 + 8 + 4 + 16 + 4 + 8 + 4 + 8 + 8 + 4 + 8;
inline constexpr size_t kMaxRecordSize = kMaxFixedRecordSize + 256;

// The 32-bit device id of a file system, as dev_t's encoding (glibc's makedev)
// truncated to 32 bits. Every piece of the scan that compares devices uses this, so
// a stat-based answer and a record's real device id agree.
constexpr uint32_t deviceIDOf(uint32_t major, uint32_t minor) {
    const uint64_t dev = (uint64_t(major & 0xfffff000u) << 32) | (uint64_t(major & 0x00000fffu) << 8) |
                         (uint64_t(minor & 0xffffff00u) << 12) | uint64_t(minor & 0x000000ffu);
    return uint32_t(dev);
}

inline uint32_t deviceIDOf(dev_t dev) {
    return deviceIDOf(major(dev), minor(dev));
}

// Fills `buffer` with records for the next entries of the open directory `dirfd`
// ("." and ".." left out) and returns how many it wrote, 0 once the directory is
// exhausted, or -1 with errno set. Call it again with the same descriptor until it
// returns 0; an entry that does not fit is kept for the next call.
//
// Only attributes this layer can answer are returned; what a record carries is in
// its returned set. The request must hold kCommonReturned and no volume
// attributes, and `bufferSize` must be at least kMaxRecordSize (EINVAL otherwise).
// An entry statx cannot read carries the error number instead of its attributes
// when kCommonError is requested; without it, such an entry fails the call.
// A directory's record has no file-group attributes. kFileBlocks is left
// out of a record when the file system does not report the blocks in use.
//
// Entries named in `untouched` are listed but never looked at: their records carry
// only the name and the object type the directory listing itself gives (kObjTypeNone
// when it gives none). Mount points go there: a stat of the mount point of a network
// share that has gone away can block for good.
int getAttrListBulk(int dirfd, const AttrList& request, void* buffer, size_t bufferSize, uint64_t options,
                    std::span<const std::string> untouched = {});

// The two halves of getAttrListBulk, for a directory too large to be looked at on one
// thread: the listing has to be read in order, but the entries it gave can be looked at
// on several threads at once.
//
// Reads the next raw entries of the open directory `dirfd` (getdents64 records) into
// `buffer`. Returns the number of bytes read, 0 once the directory is exhausted, or -1
// with errno set.
long readDirectoryEntries(int dirfd, void* buffer, size_t size);

// Writes records, as getAttrListBulk does, for the raw entries at entries[*offset, size)
// that readDirectoryEntries gave for `dirfd`, as many as fit in `buffer`, and moves
// *offset past the entries handled. Returns how many records it wrote (0 once every entry
// is done), or -1 with errno set. The same rules for requests, buffers, errors and
// untouched entries hold.
int getAttrListOfEntries(int dirfd, const AttrList& request, const void* entries, size_t size, size_t* offset,
                         void* buffer, size_t bufferSize, uint64_t options,
                         std::span<const std::string> untouched = {});

} // namespace qv::platform
