#include "platform/BulkAttributeCall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv::platform {

namespace {

constexpr uint32_t kSupportedCommon =
    kCommonName | kCommonType | kCommonMtime | kCommonFlags | kCommonIno | kCommonError | kCommonReturned;
constexpr uint32_t kSupportedFile = kFileNlink | kFileBlocks | kFileSize;
// Linux has no clone id: reflinked copies cannot be told apart from independent ones.
constexpr uint32_t kSupportedExtended = kExtendedDev;
constexpr uint64_t kKnownOptions = kOptionNoFollow | kOptionExtended;

// One getdents64 read holds about a thousand typical entries; several reads fill
// one output buffer.
constexpr size_t kDirentBufferSize = 32 * 1024;
// The header of a getdents64 record, a name of NAME_MAX bytes and its NUL, 8-aligned.
constexpr size_t kMaxDirentSize = (19 + 256 + 7) / 8 * 8;

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Sizes are signed 64-bit for their readers; a larger claim is held at the maximum
// rather than turning negative.
constexpr uint64_t kMaxSize = uint64_t(INT64_MAX);

inline size_t align4(size_t n) {
    return (n + 3) & ~size_t(3);
}

inline unsigned char* put32(unsigned char* p, uint32_t v) {
    std::memcpy(p, &v, 4);
    return p + 4;
}

inline unsigned char* put64(unsigned char* p, uint64_t v) {
    std::memcpy(p, &v, 8);
    return p + 8;
}

uint32_t objTypeOfMode(uint16_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return kObjTypeRegular;
    case S_IFDIR:
        return kObjTypeDirectory;
    case S_IFBLK:
        return kObjTypeBlockDevice;
    case S_IFCHR:
        return kObjTypeCharDevice;
    case S_IFLNK:
        return kObjTypeSymlink;
    case S_IFSOCK:
        return kObjTypeSocket;
    case S_IFIFO:
        return kObjTypeFifo;
    default:
        return kObjTypeNone;
    }
}

uint32_t objTypeOfDirentType(unsigned char type) {
    switch (type) {
    case DT_REG:
        return kObjTypeRegular;
    case DT_DIR:
        return kObjTypeDirectory;
    case DT_BLK:
        return kObjTypeBlockDevice;
    case DT_CHR:
        return kObjTypeCharDevice;
    case DT_LNK:
        return kObjTypeSymlink;
    case DT_SOCK:
        return kObjTypeSocket;
    case DT_FIFO:
        return kObjTypeFifo;
    default:
        return kObjTypeNone;
    }
}

struct Want {
    uint32_t common;
    uint32_t file;
    uint32_t extended;
    unsigned int statxMask;
};

// Writes one record at `out` and returns its end. The caller has checked that
// kMaxFixedRecordSize plus the padded name fits. Without `st` the entry was not looked
// at: only its name and the listing's type go into the record.
unsigned char* writeRecord(unsigned char* out, const Want& want, const char* name, size_t nameLength,
                           const struct statx* st, int error, unsigned char direntType) {
    uint32_t returned[5] = {kCommonReturned, 0, 0, 0, 0};
    unsigned char* p = out + 4 + sizeof returned;

    if (error != 0) {
        returned[0] |= kCommonError;
        p = put32(p, uint32_t(error));
    }
    unsigned char* nameRef = nullptr;
    if (want.common & kCommonName) {
        returned[0] |= kCommonName;
        nameRef = p;
        p += 8;
    }
    if (!st) {
        if (want.common & kCommonType) {
            returned[0] |= kCommonType;
            p = put32(p, objTypeOfDirentType(direntType));
        }
    } else if (error == 0) {
        const uint32_t mask = st->stx_mask;
        uint32_t objType =
            (mask & STATX_TYPE) ? objTypeOfMode(st->stx_mode) : objTypeOfDirentType(direntType);
        if (want.common & kCommonType) {
            returned[0] |= kCommonType;
            p = put32(p, objType);
        }
        if ((want.common & kCommonMtime) && (mask & STATX_MTIME)) {
            returned[0] |= kCommonMtime;
            p = put64(p, uint64_t(st->stx_mtime.tv_sec));
            p = put64(p, uint64_t(int64_t(st->stx_mtime.tv_nsec)));
        }
        if (want.common & kCommonFlags) {
            // No Linux attribute means hidden or dataless; the other BSD flags are
            // not used by anyone reading these records.
            returned[0] |= kCommonFlags;
            p = put32(p, 0);
        }
        if ((want.common & kCommonIno) && (mask & STATX_INO)) {
            returned[0] |= kCommonIno;
            p = put64(p, st->stx_ino);
        }
        if (objType != kObjTypeDirectory) {
            if ((want.file & kFileNlink) && (mask & STATX_NLINK)) {
                returned[3] |= kFileNlink;
                p = put32(p, st->stx_nlink);
            }
            if ((want.file & kFileBlocks) && (mask & STATX_BLOCKS)) {
                returned[3] |= kFileBlocks;
                // stx_blocks counts 512-byte units whatever the file system's block size.
                p = put64(p, std::min<uint64_t>(st->stx_blocks, kMaxSize / 512) * 512);
            }
            if ((want.file & kFileSize) && (mask & STATX_SIZE)) {
                returned[3] |= kFileSize;
                p = put64(p, std::min<uint64_t>(st->stx_size, kMaxSize));
            }
        }
        if (want.extended & kExtendedDev) {
            returned[4] |= kExtendedDev;
            p = put32(p, deviceIDOf(st->stx_dev_major, st->stx_dev_minor));
        }
    }
    if (nameRef) {
        const size_t stored = nameLength + 1;
        put32(nameRef, uint32_t(p - nameRef));
        put32(nameRef + 4, uint32_t(stored));
        std::memcpy(p, name, stored);
        const size_t padded = align4(stored);
        std::memset(p + stored, 0, padded - stored);
        p += padded;
    }
    put32(out, uint32_t(p - out));
    std::memcpy(out + 4, returned, sizeof returned);
    return p;
}

bool isUntouched(std::span<const std::string> untouched, std::string_view name) {
    for (const std::string& u : untouched) {
        if (u == name)
            return true;
    }
    return false;
}

// What to write for a valid request, or none (errno EINVAL) for one this layer cannot answer.
std::optional<Want> wantOf(const AttrList& request, const void* buffer, size_t bufferSize, uint64_t options) {
    if (request.bitmapCount != kAttrBitMapCount || !(request.commonAttr & kCommonReturned) ||
        request.volAttr != 0 || (options & ~kKnownOptions) || buffer == nullptr ||
        bufferSize < kMaxRecordSize) {
        errno = EINVAL;
        return std::nullopt;
    }
    Want want;
    want.common = request.commonAttr & kSupportedCommon;
    want.file = request.fileAttr & kSupportedFile;
    want.extended = (options & kOptionExtended) ? request.extendedAttr & kSupportedExtended : 0;
    // Only ask statx for what will be written; the type is always needed to tell
    // directories, which carry no file-group attributes.
    want.statxMask = STATX_TYPE;
    if (want.common & kCommonMtime)
        want.statxMask |= STATX_MTIME;
    if (want.common & kCommonIno)
        want.statxMask |= STATX_INO;
    if (want.file & kFileNlink)
        want.statxMask |= STATX_NLINK;
    if (want.file & kFileBlocks)
        want.statxMask |= STATX_BLOCKS;
    if (want.file & kFileSize)
        want.statxMask |= STATX_SIZE;
    return want;
}

// The output of one call: where the next record goes and how many were written.
struct Output {
    unsigned char* out;
    unsigned char* const end;
    int count = 0;
};

enum class Step { done, full, failed };

// Writes records for the raw entries in dirents[*pos, got), moving *pos past every entry
// handled and leaving the d_off of the last one in *lastOffset, until they are all done
// or the next one does not fit. Fails (errno set) only when statx fails on an entry and
// the request has no room for its error.
Step writeRecords(int dirfd, const Want& want, const char* dirents, size_t got, size_t* pos, Output& o,
                  std::span<const std::string> untouched, int64_t* lastOffset = nullptr) {
    while (*pos < got) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(dirents + *pos);
        const char* name = d->d_name;
        const size_t nameLength = std::strlen(name);
        const size_t nameSpace = (want.common & kCommonName) ? align4(nameLength + 1) : 0;
        if (size_t(o.end - o.out) < kMaxFixedRecordSize + nameSpace || o.count == INT_MAX)
            return Step::full;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            *pos += d->d_reclen;
            if (lastOffset)
                *lastOffset = d->d_off;
            continue;
        }
        if (!untouched.empty() && isUntouched(untouched, std::string_view(name, nameLength))) {
            o.out = writeRecord(o.out, want, name, nameLength, nullptr, 0, d->d_type);
        } else {
            struct statx st;
            int error = 0;
            if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, want.statxMask, &st) != 0) {
                error = errno != 0 ? errno : EIO;
                if (!(want.common & kCommonError)) {
                    errno = error;
                    return Step::failed;
                }
            }
            o.out = writeRecord(o.out, want, name, nameLength, &st, error, d->d_type);
        }
        ++o.count;
        *pos += d->d_reclen;
        if (lastOffset)
            *lastOffset = d->d_off;
    }
    return Step::done;
}

} // namespace

long readDirectoryEntries(int dirfd, void* buffer, size_t size) {
    return syscall(SYS_getdents64, dirfd, buffer, size);
}

int getAttrListOfEntries(int dirfd, const AttrList& request, const void* entries, size_t size, size_t* offset,
                         void* buffer, size_t bufferSize, uint64_t options,
                         std::span<const std::string> untouched) {
    const std::optional<Want> want = wantOf(request, buffer, bufferSize, options);
    if (!want || offset == nullptr || *offset > size) {
        errno = EINVAL;
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    Output o{out, out + bufferSize};
    if (writeRecords(dirfd, *want, static_cast<const char*>(entries), size, offset, o, untouched) ==
        Step::failed)
        return -1;
    return o.count;
}

int getAttrListBulk(int dirfd, const AttrList& request, void* buffer, size_t bufferSize, uint64_t options,
                    std::span<const std::string> untouched) {
    const std::optional<Want> want = wantOf(request, buffer, bufferSize, options);
    if (!want)
        return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    Output o{out, out + bufferSize};
    alignas(8) char dirents[kDirentBufferSize];
    // d_off of the last entry handled: seeking there makes the next read start with the
    // entry after it, so nothing has to be kept between calls.
    int64_t resumeAt = 0;
    bool handledAny = false;

    for (;;) {
        const long got = readDirectoryEntries(dirfd, dirents, sizeof dirents);
        if (got < 0)
            return -1;
        if (got == 0)
            return o.count;
        size_t pos = 0;
        const Step step = writeRecords(dirfd, *want, dirents, size_t(got), &pos, o, untouched, &resumeAt);
        if (step == Step::failed)
            return -1;
        handledAny = handledAny || pos > 0;
        if (step == Step::full) {
            // Leave the entry that did not fit and the rest of the read for the next call.
            // The buffer holds a record of any size, so the call's first entry always fits
            // and there is always a handled entry to resume after.
            if (handledAny && lseek(dirfd, resumeAt, SEEK_SET) < 0)
                return -1;
            return o.count;
        }
        // A read that left room for more entries usually means the end was reached.
        // Reading again just to hear "no more" would cost one getdents64 for every
        // directory, since the caller's next call has to ask anyway.
        if (o.count > 0 && size_t(got) + kMaxDirentSize <= sizeof dirents)
            return o.count;
    }
}

} // namespace qv::platform
