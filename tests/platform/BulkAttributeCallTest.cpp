/*
 * Checks the directory reader that packs the attributes of many entries into one buffer, by
 * decoding its records byte by byte and comparing them with lstat, with each other or with
 * expected errors. readAll() calls the reader until it returns 0 and passes each buffer to
 * parse(), which works out every field's offset from the set of attributes the record says it
 * returned. Records point into those buffers, so a test keeps the buffers alive while it looks at
 * them. Other tests cover refused requests, failing descriptors and entries that cannot or must
 * not be looked at.
 */
#include "platform/BulkAttributeCall.h"
#include "support/TempDir.h"
#include "support/WithoutFileCapabilities.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qv::platform;

namespace {

// Asks for every field parse() can place, so a field added here needs its line there too, or all
// later offsets shift. The volume and directory sets are not named and therefore zero.
constexpr AttrList kFullRequest = {
    .bitmapCount = kAttrBitMapCount,
    .commonAttr =
        kCommonName | kCommonType | kCommonMtime | kCommonFlags | kCommonIno | kCommonError | kCommonReturned,
    .fileAttr = kFileNlink | kFileBlocks | kFileSize,
    .extendedAttr = kExtendedDev | kExtendedCloneID,
};
constexpr uint64_t kOptions = kOptionExtended;

using qv::test::TempDir;
using qv::test::TemporaryMode;

// Copies instead of casting the pointer: fields are packed to 4 bytes, so an 8-byte value may lie
// at an address unfit for a direct load, such as offset 36.
uint32_t get32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t get64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// One record as laid out in the buffer, with the offset of every field present.
struct Record {
    // Points into the buffer the record was parsed from; copies of a Record share it, and none may
    // outlive that buffer.
    const unsigned char* start = nullptr;
    uint32_t length = 0;
    // What this record really carries, which can be less than was asked for: [0] holds the common
    // attributes, [3] those of files, [4] the extended ones.
    uint32_t returned[5] = {};
    std::string name;
    std::map<std::string, size_t> at; // field -> offset from the record's start
};

// Reads the fields in the documented order, so a field in the wrong place or a gap
// shows up as wrong values.
std::vector<Record> parse(const unsigned char* buffer, int count) {
    std::vector<Record> records;
    const unsigned char* p = buffer;
    for (int i = 0; i < count; ++i) {
        Record r;
        r.start = p;
        r.length = get32(p);
        std::memcpy(r.returned, p + 4, 20);
        // The fields start after the 4-byte length and the 20 bytes of the returned set.
        size_t off = 24;
        // An absent field takes no room, so the later ones move up. A regular file without error
        // or clone id has its name reference at 24, type at 32, time at 36, flags at 52, file id
        // at 56, link count at 64, sizes at 68 and 76, device at 84, and ends at 88.
        auto field = [&](const char* key, bool present, size_t width) {
            if (present) {
                r.at[key] = off;
                off += width;
            }
        };
        field("error", r.returned[0] & kCommonError, 4);
        field("name", r.returned[0] & kCommonName, 8);
        field("objType", r.returned[0] & kCommonType, 4);
        field("modTime", r.returned[0] & kCommonMtime, 16);
        field("flags", r.returned[0] & kCommonFlags, 4);
        field("fileID", r.returned[0] & kCommonIno, 8);
        field("linkCount", r.returned[3] & kFileNlink, 4);
        field("allocSize", r.returned[3] & kFileBlocks, 8);
        field("dataLength", r.returned[3] & kFileSize, 8);
        field("devID", r.returned[4] & kExtendedDev, 4);
        field("cloneID", r.returned[4] & kExtendedCloneID, 8);
        r.at["end"] = off;
        if (r.at.count("name")) {
            const size_t ref = r.at["name"];
            // The reference holds a signed distance counted from itself, then a length that
            // includes the NUL. For "data" the reference at 24 holds 64 and 5: the name starts at
            // 88 and has 4 characters.
            const size_t nameAt = ref + int32_t(get32(p + ref));
            r.at["nameBytes"] = nameAt;
            r.name.assign(reinterpret_cast<const char*>(p + nameAt), get32(p + ref + 4) - 1);
        }
        records.push_back(r);
        // Steps by the length the record states, not by the offsets summed up here, so padding is
        // skipped as well.
        p += r.length;
    }
    return records;
}

// Reads the whole directory with buffers of `bufferSize` bytes.
std::vector<std::vector<unsigned char>> readAll(int fd, size_t bufferSize, std::vector<Record>& records) {
    std::vector<std::vector<unsigned char>> buffers;
    for (;;) {
        // Each call gets its own buffer, since earlier records still point into theirs. Growing
        // the outer vector moves the inner ones but leaves their bytes where they are, so those
        // pointers stay valid. The caller must hold on to the returned vector.
        buffers.emplace_back(bufferSize);
        const int n = getAttrListBulk(fd, kFullRequest, buffers.back().data(), bufferSize, kOptions);
        if (n < 0)
            throw std::runtime_error(std::string("getAttrListBulk: ") + std::strerror(errno));
        if (n == 0)
            return buffers;
        auto batch = parse(buffers.back().data(), n);
        records.insert(records.end(), batch.begin(), batch.end());
    }
}

// Returns nothing because the ASSERT_ macros leave the function with a plain return; a failure
// ends this helper, not the test that called it.
void touch(const std::string& path, size_t size = 0) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string data(size, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(size));
    ::close(fd);
}

} // namespace

TEST(BulkAttributeCall, RecordsAreLaidOutFieldByFieldWithTheValuesOfLstat) {
    TempDir dir;
    touch(dir / "data", 5000);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    // The target is the relative name "sub", so the link's own size is the 3 checked at the end.
    ASSERT_EQ(::symlink("sub", (dir / "link").c_str()), 0);

    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<Record> records;
    auto buffers = readAll(fd, 262144, records);
    ::close(fd);

    std::map<std::string, Record> byName;
    for (const Record& r : records)
        byName[r.name] = r;
    // Fatal, because the lines after the loop look the three entries up by name.
    ASSERT_EQ(byName.size(), 3u) << "only the three entries, no \".\" or \"..\"";

    for (auto& [name, r] : byName) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0);
        const unsigned char* p = r.start;
        // Packed without gaps: the name follows the fixed fields, NUL-terminated and
        // zero-padded to the record's end, which is a multiple of 4.
        EXPECT_EQ(r.at["nameBytes"], r.at["end"]);
        // Rounds up to a multiple of 4. For "data" the fields end at 88, and 88 + 4 + 1 + 3 = 96
        // stays 96; for "sub", a directory without the 20 bytes of file fields, they end at 68,
        // and 75 becomes 72.
        EXPECT_EQ(r.length, (r.at["end"] + name.size() + 1 + 3) / 4 * 4);
        for (size_t i = r.at["end"] + name.size(); i < r.length; ++i)
            EXPECT_EQ(p[i], 0) << "padding byte " << i;
        EXPECT_EQ(r.returned[1], 0u);
        EXPECT_EQ(r.returned[2], 0u);
        // The error attribute was requested too, but appears only in a record whose entry could
        // not be read.
        EXPECT_EQ(r.returned[0],
                  kCommonReturned | kCommonName | kCommonType | kCommonMtime | kCommonFlags | kCommonIno);
        EXPECT_EQ(r.returned[4], kExtendedDev) << "Linux has no clone id";
        // Seconds and nanoseconds take 8 bytes each.
        EXPECT_EQ(get64(p + r.at["modTime"]), uint64_t(st.st_mtim.tv_sec));
        EXPECT_EQ(get64(p + r.at["modTime"] + 8), uint64_t(st.st_mtim.tv_nsec));
        EXPECT_EQ(get32(p + r.at["flags"]), 0u);
        EXPECT_EQ(get64(p + r.at["fileID"]), uint64_t(st.st_ino));
        EXPECT_EQ(get32(p + r.at["devID"]), deviceIDOf(st.st_dev));
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(r.returned[3], 0u) << "a directory carries no file attributes";
        } else {
            EXPECT_EQ(r.returned[3], kFileNlink | kFileBlocks | kFileSize);
            EXPECT_EQ(get32(p + r.at["linkCount"]), uint32_t(st.st_nlink));
            // st_blocks counts units of 512 bytes, whatever block size the file system uses.
            EXPECT_EQ(int64_t(get64(p + r.at["allocSize"])), int64_t(st.st_blocks) * 512);
            EXPECT_EQ(int64_t(get64(p + r.at["dataLength"])), int64_t(st.st_size));
        }
    }
    EXPECT_EQ(get32(byName["data"].start + byName["data"].at["objType"]), kObjTypeRegular);
    EXPECT_EQ(get32(byName["sub"].start + byName["sub"].at["objType"]), kObjTypeDirectory);
    // The link itself, not the folder it points to.
    EXPECT_EQ(get32(byName["link"].start + byName["link"].at["objType"]), kObjTypeSymlink);
    EXPECT_EQ(get64(byName["link"].start + byName["link"].at["dataLength"]), 3u);
}

TEST(BulkAttributeCall, DeviceIDsMatchStatAcrossMountPoints) {
    // "/" holds mount points (/proc, /sys, /dev ...) whose devices differ from the
    // root's; the record's id must be the one a stat-based check computes.
    const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<Record> records;
    auto buffers = readAll(fd, 262144, records);
    ::close(fd);
    ASSERT_FALSE(records.empty());
    for (const Record& r : records) {
        // Such a record has no device field, and at() would throw.
        if (r.returned[0] & kCommonError)
            continue;
        struct stat st;
        // An entry may have vanished since the listing, or be closed to this user; neither says
        // anything about device ids.
        if (::lstat(("/" + r.name).c_str(), &st) != 0)
            continue;
        EXPECT_EQ(get32(r.start + r.at.at("devID")), deviceIDOf(st.st_dev)) << r.name;
        // The id must come out the same whether it is made from a whole dev_t or from separate
        // major and minor numbers, the form in which statx reports a device.
        EXPECT_EQ(deviceIDOf(st.st_dev), deviceIDOf(major(st.st_dev), minor(st.st_dev)));
    }
}

TEST(BulkAttributeCall, EveryEntryIsReturnedOnceWhateverTheBufferSize) {
    TempDir dir;
    std::map<std::string, int> expected;
    for (int i = 0; i < 700; ++i) {
        // Names of varying length so records straddle buffer ends at every offset.
        std::string name = "f" + std::to_string(i) + std::string(size_t(i % 40), 'n');
        touch(dir / name);
        expected[name] = 1;
    }
    // Runs from the smallest buffer that is accepted, through sizes that need many calls, to one
    // with plenty of room. The casts give the list a single element type.
    for (size_t bufferSize : {kMaxRecordSize, kMaxRecordSize + 100, size_t(4096), size_t(262144)}) {
        SCOPED_TRACE(bufferSize);
        // Opened anew for each size, as the reading position belongs to the descriptor and the
        // last round left it at the end.
        const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        std::vector<Record> records;
        auto buffers = readAll(fd, bufferSize, records);
        std::vector<unsigned char> after(bufferSize);
        EXPECT_EQ(getAttrListBulk(fd, kFullRequest, after.data(), bufferSize, kOptions), 0)
            << "the end stays the end";
        ::close(fd);
        // Counts instead of collecting names: an entry lost at a buffer's end would be missing,
        // one returned twice would stand at 2, and either differs from the expected 1.
        std::map<std::string, int> seen;
        for (const Record& r : records)
            ++seen[r.name];
        EXPECT_EQ(seen, expected);
    }
}

// A large folder is listed in order on one thread and looked at on several: the records
// of entries read apart are those of one call, whatever size of buffer they are written to.
TEST(BulkAttributeCall, EntriesReadApartAreLookedAtAsOneCallWouldDoIt) {
    TempDir dir;
    // Each file has its own size, so a record paired with the wrong entry shows in its values as
    // well as in its name. The folder made next adds a record without file fields.
    for (int i = 0; i < 700; ++i)
        touch(dir / ("f" + std::to_string(i) + std::string(size_t(i % 40), 'n')), size_t(i));
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    // Copies each record whole, with its length, returned set and padding, so the comparison
    // covers every byte and not just the fields parse() knows.
    auto bytesByName = [](const std::vector<Record>& records) {
        std::map<std::string, std::vector<unsigned char>> out;
        for (const Record& r : records)
            out[r.name].assign(r.start, r.start + r.length);
        return out;
    };
    const int whole = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(whole, 0);
    std::vector<Record> expected;
    auto keep = readAll(whole, 262144, expected);
    ::close(whole);

    for (size_t bufferSize : {kMaxRecordSize, size_t(4096), size_t(262144)}) {
        SCOPED_TRACE(bufferSize);
        const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        std::vector<Record> records;
        std::vector<std::vector<unsigned char>> buffers;
        // Receives raw directory entries, which contain 8-byte numbers, hence the alignment.
        alignas(8) char raw[8192];
        for (;;) {
            const long got = readDirectoryEntries(fd, raw, sizeof raw);
            ASSERT_GE(got, 0);
            if (got == 0)
                break;
            // Starts at 0 for each batch of entries; the call moves it past those it has written.
            // When a buffer fills up, the next call goes on from there with a new one, and 0
            // records means the batch is used up.
            size_t offset = 0;
            for (;;) {
                buffers.emplace_back(bufferSize);
                const int n = getAttrListOfEntries(fd, kFullRequest, raw, size_t(got), &offset,
                                                   buffers.back().data(), bufferSize, kOptions);
                ASSERT_GE(n, 0);
                if (n == 0)
                    break;
                auto batch = parse(buffers.back().data(), n);
                records.insert(records.end(), batch.begin(), batch.end());
            }
            // Nothing of the batch may be left over, not even when the buffers were too small to
            // take it in one call.
            EXPECT_EQ(offset, size_t(got));
        }
        ::close(fd);
        // The maps below would hide a record that came twice, so the number is compared first.
        EXPECT_EQ(records.size(), expected.size());
        EXPECT_EQ(bytesByName(records), bytesByName(expected));
    }
}

TEST(BulkAttributeCall, RefusesRequestsItCannotAnswer) {
    TempDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> buffer(262144);
    struct Case {
        const char* what;
        AttrList request;
        size_t bufferSize;
        uint64_t options;
    };
    // Each case departs from the accepted request in one point, so a refusal can be put down to
    // that point.
    AttrList wrongCount = kFullRequest;
    wrongCount.bitmapCount = 4;
    AttrList noReturnedSet = kFullRequest;
    noReturnedSet.commonAttr &= ~kCommonReturned;
    AttrList volume = kFullRequest;
    volume.volAttr = 1;
    const Case cases[] = {
        {"bitmap count", wrongCount, buffer.size(), kOptions},
        {"no returned set", noReturnedSet, buffer.size(), kOptions},
        {"volume attributes", volume, buffer.size(), kOptions},
        {"unknown option", kFullRequest, buffer.size(), kOptions | 0x1000},
        {"buffer below one record", kFullRequest, kMaxRecordSize - 1, kOptions},
    };
    for (const Case& c : cases) {
        // Cleared so that the EINVAL of the case before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(getAttrListBulk(fd, c.request, buffer.data(), c.bufferSize, c.options), -1) << c.what;
        EXPECT_EQ(errno, EINVAL) << c.what;
    }
    ::close(fd);
}

TEST(BulkAttributeCall, AFailingDirectoryReadFailsTheCallWithItsErrno) {
    TempDir dir;
    touch(dir / "file");
    std::vector<unsigned char> buffer(262144);
    const int fileFd = ::open((dir / "file").c_str(), O_RDONLY);
    ASSERT_GE(fileFd, 0);
    errno = 0;
    // A regular file can be opened but not listed, so the directory read itself fails and no
    // record is written.
    EXPECT_EQ(getAttrListBulk(fileFd, kFullRequest, buffer.data(), buffer.size(), kOptions), -1);
    EXPECT_EQ(errno, ENOTDIR);
    ::close(fileFd);
    // The descriptor is closed by now, and nothing has been opened since that could have been
    // given the same number.
    errno = 0;
    EXPECT_EQ(getAttrListBulk(fileFd, kFullRequest, buffer.data(), buffer.size(), kOptions), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(BulkAttributeCall, AnEntryStatxCannotReadCarriesItsErrorNumber) {
    // A folder that may be listed but not searched: getdents64 works, statx on its
    // entries fails with EACCES. Root reads it anyway, so the read runs in a child
    // that has given up root.
    TempDir dir;
    // The child may run as another user and has to pass through this folder to reach `locked`.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0755), 0);
    touch(dir / "locked/a");
    // Comes after the file is made, since nothing can be created in a folder without search
    // permission. The mode is put back near the end, as an ordinary user could not delete the file
    // otherwise.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0444), 0);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<unsigned char> buffer(4096);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The group is given up first: once the user id is changed, the process may no longer
        // change its group. The child reports trouble by exit code, and leaves through _exit so
        // that neither destructors nor the test framework's exit work run twice.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const int fd = ::open((dir / "locked").c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            ::_exit(3);
        int results[4];
        // This call reads to the end of the folder; without the rewind after it the second call
        // would find no entry and return 0 instead of failing.
        results[0] = getAttrListBulk(fd, kFullRequest, buffer.data(), buffer.size(), kOptions);
        ::lseek(fd, 0, SEEK_SET);
        AttrList noError = kFullRequest;
        noError.commonAttr &= ~kCommonError;
        // A buffer of its own, so the records of the first call survive to be sent to the parent.
        std::vector<unsigned char> scratch(4096);
        errno = 0;
        results[1] = getAttrListBulk(fd, noError, scratch.data(), scratch.size(), kOptions);
        results[2] = errno;
        results[3] = 0;
        if (::write(fds[1], results, sizeof results) != sizeof results ||
            ::write(fds[1], buffer.data(), buffer.size()) != ssize_t(buffer.size()))
            ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    // With the parent's own write end closed, a child that dies early shows as end of file here
    // instead of leaving the read waiting. Reading before waitpid also means that the child cannot
    // get stuck on a full pipe.
    int results[4] = {};
    ASSERT_EQ(::read(fds[0], results, sizeof results), ssize_t(sizeof results));
    size_t got = 0;
    // A pipe may hand over less than was asked for, so the reads add up until the buffer is full
    // or the child has closed its end.
    while (got < buffer.size()) {
        const ssize_t n = ::read(fds[0], buffer.data() + got, buffer.size() - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ::chmod((dir / "locked").c_str(), 0755);

    ASSERT_EQ(results[0], 1);
    // The bytes come from another process, which works because a record holds distances and no
    // addresses.
    const Record r = parse(buffer.data(), 1).front();
    EXPECT_EQ(r.name, "a");
    EXPECT_EQ(r.returned[0], kCommonReturned | kCommonError | kCommonName);
    EXPECT_EQ(r.returned[3] | r.returned[4], 0u);
    EXPECT_EQ(get32(r.start + r.at.at("error")), uint32_t(EACCES));
    // The error is at 24, the name reference at 28, and the fields end at 36; "a" and its NUL make
    // 38, padded to 40.
    EXPECT_EQ(r.length, r.at.at("end") + 4) << "\"a\", its NUL and padding";
    // Whoever did not ask to hear about entry errors hears about them as a failure.
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results[2], EACCES);
}

TEST(BulkAttributeCall, UntouchedEntriesAreListedWithoutBeingLookedAt) {
    // A process that may override file permissions could look at the entries after all, and an
    // entry without an error would prove nothing.
    QV_RUN_WITHOUT_FILE_CAPABILITIES();
    // In a folder that may be listed but not searched every statx fails, so an entry that
    // comes back without an error was never looked at.
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "locked/mount").c_str(), 0755), 0);
    touch(dir / "locked/bound", 100);
    touch(dir / "locked/other", 100);
    // Set once the contents exist, and declared after `dir` so that the old mode returns before
    // the folder object goes away.
    const TemporaryMode listOnly(dir / "locked", 0444);

    const int fd = ::open((dir / "locked").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The last name matches no entry. It must not produce a record, so three come back: the two
    // untouched ones and "other".
    const std::vector<std::string> untouched = {"mount", "bound", "not-there"};
    std::vector<unsigned char> buffer(4096);
    const int n = getAttrListBulk(fd, kFullRequest, buffer.data(), buffer.size(), kOptions, untouched);
    ::close(fd);
    ASSERT_EQ(n, 3);
    std::map<std::string, Record> byName;
    for (const Record& r : parse(buffer.data(), n))
        byName[r.name] = r;

    struct Case {
        const char* name;
        uint32_t objType;
    } cases[] = {{"mount", kObjTypeDirectory}, {"bound", kObjTypeRegular}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(byName.count(c.name), 1u);
        const Record& r = byName[c.name];
        // Name and type are known from the directory listing alone; everything else would have
        // taken a statx, and no error is reported because none was tried.
        EXPECT_EQ(r.returned[0], kCommonReturned | kCommonName | kCommonType);
        EXPECT_EQ(r.returned[3] | r.returned[4], 0u);
        EXPECT_EQ(get32(r.start + r.at.at("objType")), c.objType);
    }
    // The counter-check: an entry of the same folder that was not named as untouched is looked at
    // and fails, so the restriction really was in force.
    ASSERT_EQ(byName.count("other"), 1u);
    ASSERT_TRUE(byName["other"].returned[0] & kCommonError);
    EXPECT_EQ(get32(byName["other"].start + byName["other"].at.at("error")), uint32_t(EACCES));
}
