/*
 * Checks how folder listings are decoded from packed records, how estimated sizes are rounded, how
 * real folders are read and how read buffers are shared. The decoding tests build their input with
 * record(), which turns a set of optional fields into the byte layout of one record, and pass it
 * on through decode() for a single record or decodeAll() for a batch. The reading tests create
 * real entries and compare the listing with what the system itself reports. The last tests use the
 * process-wide buffer pool, whose count of free buffers depends on which threads still hold one.
 */
#include "model/core/BulkDirectoryReader.h"
#include "platform/BulkAttributeCall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv;
namespace pf = qv::platform;

namespace {

using qv::test::TempDir;

// Creates or truncates the file and expects a single write to take all the data. An assertion that
// fails here ends this helper, not the test that called it.
void writeFile(const std::string& path, size_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string data(size, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(size));
    ::close(fd);
}

// The fields of one hand-made record; an unset field is left out of the record and
// out of its returned set.
struct RecordFields {
    // The fields stand in the order in which record() writes them. A present error of 0 is
    // different from an absent one: it adds a word to the record but reports success.
    std::optional<uint32_t> error;
    std::optional<std::string> name;
    std::optional<uint32_t> objType;
    // Seconds and nanoseconds, stored as two 64-bit words.
    std::optional<std::pair<int64_t, int64_t>> modTime;
    std::optional<uint32_t> flags;
    std::optional<uint64_t> fileID;
    std::optional<uint32_t> linkCount;
    std::optional<int64_t> allocSize;
    std::optional<int64_t> dataLength;
    std::optional<uint32_t> devID;
    std::optional<uint64_t> cloneID;
};

// A growing byte buffer that writes numbers in the byte order of the machine.
struct Bytes : std::vector<std::byte> {
    void put32(uint32_t v) { append(&v, 4); }
    void put64(uint64_t v) { append(&v, 8); }
    void append(const void* p, size_t n) {
        const auto* b = static_cast<const std::byte*>(p);
        insert(end(), b, b + n);
    }
    // Overwrites four bytes that already exist and does not grow the buffer, so at + 4 must not
    // exceed the size. The copy through memcpy also works at offsets that are not aligned.
    void set32(size_t at, uint32_t v) { std::memcpy(data() + at, &v, 4); }
};

// A whole record, length word first, laid out as the directory layer writes it.
// `nameRefAt` receives the offset of the name reference within the record.
Bytes record(const RecordFields& s, size_t* nameRefAt = nullptr) {
    // One word for each attribute group: index 0 holds the common attributes, 3 the file
    // attributes and 4 the extended ones. Bits are added as fields are written, so the words go
    // into the record only at the end.
    uint32_t returned[5] = {pf::ATTR_CMN_RETURNED_ATTRS, 0, 0, 0, 0};
    Bytes r;
    // Holds the place of the length, which is not known yet. With the five words of the returned
    // set the fixed part takes 4 + 20 = 24 bytes.
    r.put32(0);
    for (int i = 0; i < 5; ++i)
        r.put32(0);
    // Stays 0 for a record without a name. The fields below carry no tags of their own, so their
    // order is part of the format and has to match what the decoder walks through.
    size_t ref = 0;
    if (s.error) {
        returned[0] |= pf::ATTR_CMN_ERROR;
        r.put32(*s.error);
    }
    if (s.name) {
        returned[0] |= pf::ATTR_CMN_NAME;
        // Reserves eight bytes for the name's offset and length. The name itself comes after the
        // last fixed field, so both are filled in later.
        ref = r.size();
        r.put64(0);
    }
    if (s.objType) {
        returned[0] |= pf::ATTR_CMN_OBJTYPE;
        r.put32(*s.objType);
    }
    if (s.modTime) {
        returned[0] |= pf::ATTR_CMN_MODTIME;
        r.put64(uint64_t(s.modTime->first));
        r.put64(uint64_t(s.modTime->second));
    }
    if (s.flags) {
        returned[0] |= pf::ATTR_CMN_FLAGS;
        r.put32(*s.flags);
    }
    if (s.fileID) {
        returned[0] |= pf::ATTR_CMN_FILEID;
        r.put64(*s.fileID);
    }
    if (s.linkCount) {
        returned[3] |= pf::ATTR_FILE_LINKCOUNT;
        r.put32(*s.linkCount);
    }
    if (s.allocSize) {
        returned[3] |= pf::ATTR_FILE_ALLOCSIZE;
        r.put64(uint64_t(*s.allocSize));
    }
    if (s.dataLength) {
        returned[3] |= pf::ATTR_FILE_DATALENGTH;
        r.put64(uint64_t(*s.dataLength));
    }
    if (s.devID) {
        returned[4] |= pf::ATTR_CMNEXT_REALDEVID;
        r.put32(*s.devID);
    }
    if (s.cloneID) {
        returned[4] |= pf::ATTR_CMNEXT_CLONEID;
        r.put64(*s.cloneID);
    }
    if (s.name) {
        // The offset counts from the reference itself, not from the start of the record. In a
        // record with just the name "n", the reference is at 24 and the fixed part ends at 32, so
        // the offset is 8.
        r.set32(ref, uint32_t(r.size() - ref));
        // The length includes the closing NUL but not the padding, so "n" has length 2.
        r.set32(ref + 4, uint32_t(s.name->size() + 1));
        r.append(s.name->data(), s.name->size());
        // Runs at least once, so the name gets its NUL even when the size is already a multiple of
        // 4. For "n" the size goes from 33 to 36, and a four-letter name gets four zero bytes.
        do
            r.push_back(std::byte{0});
        while (r.size() % 4);
    }
    for (int i = 0; i < 5; ++i)
        r.set32(4 + 4 * size_t(i), returned[i]);
    // The length covers the whole record, including its own word and the padding, so adding it to
    // a record's start leads to the next one.
    r.set32(0, uint32_t(r.size()));
    if (nameRefAt)
        *nameRefAt = ref;
    return r;
}

// Passes the record without its length word, which is how decodeEntry() takes it, so a wrong
// length word has no effect here. The record must hold at least those four bytes. The result is
// empty for an entry with an error and for a malformed one.
std::optional<BulkEntry> decode(const Bytes& r) {
    // An exact-size copy, so the sanitizer sees any read past the record.
    auto copy = std::make_unique<std::byte[]>(r.size() - 4);
    std::memcpy(copy.get(), r.data() + 4, r.size() - 4);
    return BulkDirectoryReader::decodeEntry(copy.get(), r.size() - 4);
}

// Decodes a whole buffer, length words included, from a copy of exactly its size. The count is
// passed separately because the buffer does not hold it. A malformed batch throws BulkParserError.
std::vector<BulkEntry> decodeAll(const Bytes& buffer, int count) {
    auto copy = std::make_unique<std::byte[]>(buffer.size());
    std::memcpy(copy.get(), buffer.data(), buffer.size());
    std::vector<BulkEntry> entries;
    BulkDirectoryReader::decodeBatch(copy.get(), buffer.size(), count, entries);
    return entries;
}

// A plain file with a single link, without a clone ID or an error word. Tests change single fields
// from here, so each one shows just what matters to it.
RecordFields regularFile(std::string name) {
    return RecordFields{.name = std::move(name),
                        .objType = 1u,
                        .modTime = std::pair<int64_t, int64_t>{1700000000, 250000000},
                        .flags = 0u,
                        .fileID = 77u,
                        .linkCount = 1u,
                        .allocSize = 8192,
                        .dataLength = 5000,
                        .devID = 0x801u};
}

// Entries with the same name collapse into the last one. A test that must notice duplicates
// compares the size of the map with that of the list.
std::map<std::string, BulkEntry> byName(const std::vector<BulkEntry>& entries) {
    std::map<std::string, BulkEntry> m;
    for (const BulkEntry& e : entries)
        m[e.name] = e;
    return m;
}

} // namespace

// ---- Decoding hand-made records

TEST(BulkDirectoryReaderDecode, AFullRecordFillsEveryField) {
    RecordFields s = regularFile("report.pdf");
    // An error word of 0 means success. It also moves the later fields by four bytes, so the
    // decoder has to read past it.
    s.error = 0u;
    s.flags = 0x8000u;
    s.linkCount = 3u;
    s.cloneID = 0xABCDEF0123ull;
    const auto e = decode(record(s));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "report.pdf");
    EXPECT_EQ(e->objType, 1u);
    EXPECT_EQ(e->logicalSize, 5000);
    EXPECT_EQ(e->allocatedSize, 8192);
    ASSERT_TRUE(e->modificationDate);
    // 1700000000 s plus 250000000 ns. The fraction .25 has an exact binary form, so no precision
    // is lost.
    EXPECT_DOUBLE_EQ(*e->modificationDate, 1700000000.25);
    EXPECT_EQ(e->flags, 0x8000u);
    EXPECT_FALSE(e->allocatedSizeEstimated);
    EXPECT_EQ(e->fileID, 77u);
    EXPECT_EQ(e->linkCount, 3u);
    EXPECT_EQ(e->deviceID, 0x801u);
    EXPECT_EQ(e->cloneID, 0xABCDEF0123ull);
}

TEST(BulkDirectoryReaderDecode, AbsentAttributesTakeTheirDefaultsAndOnlyRegularFilesAreEstimated) {
    struct Case {
        const char* what;
        RecordFields fields;
        bool estimated;
        int64_t allocated;
    };
    // Without an allocated size a regular file takes its data length as an estimate: 4097 stays
    // 4097 here, since rounding to blocks is a later step. A size reported as 0 is an answer and
    // not an estimate, even with 9 bytes of data. Folders and links get 0 and no estimate.
    const Case cases[] = {
        {"name only", RecordFields{.name = "n"}, false, 0},
        {"regular file without allocated size", RecordFields{.name = "f", .objType = 1u, .dataLength = 4097},
         true, 4097},
        {"regular file without any size", RecordFields{.name = "f", .objType = 1u}, true, 0},
        {"directory", RecordFields{.name = "d", .objType = 2u, .fileID = 5u}, false, 0},
        {"symbolic link without allocated size", RecordFields{.name = "l", .objType = 5u, .dataLength = 3},
         false, 0},
        {"regular file with allocated size 0",
         RecordFields{.name = "f", .objType = 1u, .allocSize = 0, .dataLength = 9}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = decode(record(c.fields));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->name, *c.fields.name);
        EXPECT_EQ(e->allocatedSizeEstimated, c.estimated);
        EXPECT_EQ(e->allocatedSize, c.allocated);
        EXPECT_EQ(e->objType, c.fields.objType.value_or(0));
        EXPECT_EQ(e->logicalSize, c.fields.dataLength.value_or(0));
        // None of the cases sets a date, so the result must be empty and not a date of zero.
        EXPECT_EQ(e->modificationDate.has_value(), false);
        EXPECT_EQ(e->flags, 0u);
        EXPECT_EQ(e->fileID, c.fields.fileID.value_or(0));
        EXPECT_EQ(e->linkCount, 0u);
        EXPECT_EQ(e->deviceID, 0u);
        EXPECT_EQ(e->cloneID, 0u);
    }
}

// Names beginning with "._" are files like any other here, with space of their own.
TEST(BulkDirectoryReaderDecode, EntriesCarryingAnErrorAreDroppedAndDotUnderscoreNamesKept) {
    // Six records in one buffer, with dropped ones in the middle and at the end, so the decoder
    // must step over a failed record by its length and go on with the next.
    Bytes buffer;
    for (const RecordFields& s :
         {regularFile("keep1"), RecordFields{.error = uint32_t(EACCES), .name = "denied"},
          regularFile("._keep1"), regularFile("keep2"), regularFile("._"),
          RecordFields{.error = uint32_t(ENOENT), .name = "gone"}})
        buffer.append(record(s).data(), record(s).size());
    EXPECT_FALSE(decode(record(RecordFields{.error = uint32_t(EACCES), .name = "denied"})));
    auto copy = std::make_unique<std::byte[]>(buffer.size());
    std::memcpy(copy.get(), buffer.data(), buffer.size());
    std::vector<BulkEntry> entries;
    // decodeBatch() reports the unreadable entries through an optional pointer, which decodeAll()
    // leaves out.
    size_t unreadable = 0;
    // The count of 6 includes the records that are dropped.
    BulkDirectoryReader::decodeBatch(copy.get(), buffer.size(), 6, entries, &unreadable);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "keep1");
    EXPECT_EQ(entries[1].name, "._keep1");
    EXPECT_EQ(entries[2].name, "keep2");
    EXPECT_EQ(entries[3].name, "._");
    // Only the denied one hides content; the gone one left nothing to count.
    EXPECT_EQ(unreadable, 1u);
}

TEST(BulkDirectoryReaderDecode, NamesKeepTheirRawBytes) {
    // The bytes 0xff and 0xfe do not occur in valid UTF-8. A name that was converted or repaired
    // would no longer open the file it stands for.
    const std::string raw = "bad\xff\xfe";
    const auto e = decode(record(regularFile(raw)));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, raw);
}

TEST(BulkDirectoryReaderDecode, AMalformedRecordFailsTheReadInsteadOfShorteningIt) {
    // Stands before each bad record, so a decoder that stopped quietly would return one entry and
    // make the folder look shorter than it is.
    const Bytes good = record(regularFile("good"));
    struct Case {
        const char* what;
        Bytes bad;            // follows one good record in the buffer
        int count;            // records announced for the buffer
        bool framing = false; // only the length word is wrong
    };
    std::vector<Case> cases;
    {
        Bytes r = record(regularFile("zero"));
        // The large count of 1000 gives a decoder that accepts a length of 0 the chance to return
        // the same record again and again.
        r.set32(0, 0); // would never move on
        cases.push_back({"record length 0", r, 1000, true});
    }
    {
        Bytes r = record(regularFile("short"));
        // The length word alone takes 4 bytes, so 2 is too small for any record.
        r.set32(0, 2);
        cases.push_back({"record length below its own word", r, 2, true});
    }
    {
        Bytes r = record(regularFile("long"));
        // Claims four bytes more than the buffer has, since this record is the last one in it.
        r.set32(0, uint32_t(r.size() + 4));
        cases.push_back({"record running past the buffer", r, 2, true});
    }
    // The reference is at 24 in these records. INT32_MAX points far past the end, while -28 leads
    // to 4 bytes before the record and -100 to 76 bytes before it. Both of those still lie inside
    // the good record in front, so checking against the buffer's bounds alone would accept them.
    for (int32_t offset : {INT32_MAX, -100, -28}) {
        size_t ref = 0;
        Bytes r = record(regularFile("name"), &ref);
        r.set32(ref, uint32_t(offset));
        cases.push_back({"name offset outside the record", r, 2});
    }
    {
        size_t ref = 0;
        Bytes r = record(regularFile("name"), &ref);
        // 65536 bytes, far longer than the record, although the offset is right.
        r.set32(ref + 4, 0x10000);
        cases.push_back({"name length past the record", r, 2});
    }
    {
        size_t ref = 0;
        Bytes r = record(regularFile("abc"), &ref);
        // The correct length is 4. With 3 the last byte counted is "c", so the name does not end
        // in a NUL.
        r.set32(ref + 4, 3); // "abc" without its NUL
        cases.push_back({"name without its NUL", r, 2});
    }
    {
        Bytes r = record(regularFile("cut"));
        // 4 bytes of length, 20 of returned set, 8 of name reference and 4 of object type leave 6
        // of the 16 bytes of the modification time, 42 in all.
        r.resize(4 + 20 + 8 + 4 + 6); // the modification time is cut in half
        // Corrects the length word to 42, so that the framing is right and the missing field is
        // the fault to be found.
        r.set32(0, uint32_t(r.size()));
        cases.push_back({"fixed fields cut short", r, 2});
    }
    {
        Bytes r;
        // 12 is the true size: the length word and 8 of the 20 bytes of the returned set.
        r.put32(12);
        r.put64(uint64_t(pf::ATTR_CMN_RETURNED_ATTRS));
        cases.push_back({"returned set cut short", r, 2});
    }
    // Adds no bytes, so the buffer ends after the one good record while three are announced.
    cases.push_back({"more records announced than the buffer holds", Bytes{}, 3, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buffer = good;
        buffer.append(c.bad.data(), c.bad.size());
        // The error has to come as an exception. Reaching ADD_FAILURE means that the decoder
        // returned a partial list.
        try {
            decodeAll(buffer, c.count);
            ADD_FAILURE() << "no error";
        } catch (const BulkParserError& e) {
            EXPECT_EQ(e.kind, BulkParserError::Kind::readFailed);
            EXPECT_EQ(e.code, EIO);
        }
        // decode() leaves out the length word and passes the true size, so a record with nothing
        // wrong but its framing would decode well on its own and cannot be checked here.
        if (!c.framing) {
            EXPECT_FALSE(decode(c.bad)) << "on its own the record decodes to nothing";
        }
    }
}

// ---- Rounding of estimated allocated sizes

TEST(BulkDirectoryReaderRounding, EstimatesAreRoundedUpToWholeBlocks) {
    struct Case {
        int64_t allocated;
        bool estimated;
        uint64_t block;
        int64_t expected;
    };
    // 4097 needs two blocks and becomes 8192, while 4096 fits exactly and stays. Sizes that are
    // not estimates remain as reported, such as 5000. A block size of 0 leaves the value alone
    // instead of dividing by it, and near INT64_MAX, where rounding up would overflow, the result
    // stops at INT64_MAX.
    const Case cases[] = {
        {1, true, 4096, 4096},    {0, true, 4096, 0},
        {4096, true, 4096, 4096}, {4097, true, 4096, 8192},
        {1, false, 4096, 1},      {5000, false, 4096, 5000},
        {1, true, 0, 1},          {INT64_MAX - 10, true, 4096, INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.allocated << (c.estimated ? " estimated" : "") << " / " << c.block);
        // The case is in the second entry, so rounding must go past the first. That one stays at
        // its default values and shows that neighbours are not changed.
        std::vector<BulkEntry> entries(2);
        entries[1].name = "x";
        entries[1].allocatedSize = c.allocated;
        entries[1].allocatedSizeEstimated = c.estimated;
        BulkDirectoryReader::roundEstimates(entries, c.block);
        EXPECT_EQ(entries[1].allocatedSize, c.expected);
        // Rounding keeps the mark, so a rounded size can still be told from a reported one.
        EXPECT_EQ(entries[1].allocatedSizeEstimated, c.estimated);
        EXPECT_EQ(entries[1].name, "x");
        EXPECT_EQ(entries[0].allocatedSize, 0);
    }
}

// ---- Reading real folders

TEST(BulkDirectoryReaderRead, AFixtureFolderIsListedWithTheFileSystemsAnswers) {
    TempDir dir;
    writeFile(dir / "plain", 5000);
    {
        // Sparse: 8 MiB long, one block written.
        const int fd = ::open((dir / "sparse").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // One byte at offset 8388607 gives a length of 8388608 and leaves everything before it as
        // a hole.
        ASSERT_EQ(::pwrite(fd, "x", 1, 8 * 1024 * 1024 - 1), 1);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    writeFile(dir / "folder/inside", 10);
    // The target is the relative name "folder", 6 bytes long, and that length is what the link
    // must report.
    ASSERT_EQ(::symlink("folder", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string p = dir / "sock";
        // A socket address has room for a short path only. Being strictly shorter leaves space for
        // the NUL that the next line copies along.
        ASSERT_LT(p.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
        // Binding creates the entry in the folder, and it stays there after the socket is closed.
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(s);
    }
    writeFile(dir / "hard1", 100);
    // With the two extra links, three names share one inode, and each must show a link count of 3.
    ASSERT_EQ(::link((dir / "hard1").c_str(), (dir / "hard2").c_str()), 0);
    ASSERT_EQ(::link((dir / "hard1").c_str(), (dir / "hard3").c_str()), 0);
    writeFile(dir / "._plain", 10);
    const std::string badName = "bad\xff\xfe";
    writeFile(dir / badName, 3);
    ASSERT_EQ(::mkdir((dir / "empty").c_str(), 0755), 0);

    const auto entries = BulkDirectoryReader::readEntries(dir.path());
    auto m = byName(entries);
    // byName() merges equal names, so a difference in size means that an entry came twice.
    ASSERT_EQ(entries.size(), m.size()) << "every name once";
    std::vector<std::string> names;
    for (auto& [name, e] : m)
        names.push_back(name);
    // The map yields its keys in byte order, which puts "._plain" first and the name with the
    // invalid bytes before "empty".
    EXPECT_EQ(names, (std::vector<std::string>{"._plain", badName, "empty", "fifo", "folder", "hard1",
                                               "hard2", "hard3", "link", "plain", "sock", "sparse"}))
        << "no \".\" or \"..\"";

    // The type numbers the reader uses: 1 regular file, 2 folder, 5 symbolic link, 6 socket and 7
    // named pipe.
    const std::map<std::string, uint32_t> types = {{"plain", 1}, {"sparse", 1}, {"folder", 2}, {"empty", 2},
                                                   {"link", 5},  {"sock", 6},   {"fifo", 7}};
    for (auto& [name, type] : types)
        EXPECT_EQ(m[name].objType, type) << name;

    for (auto& [name, e] : m) {
        SCOPED_TRACE(name);
        // Filled by lstat, which describes a link itself and not its target, as the listing does.
        struct stat st;
        // The raw name joined to the folder's path leads back to the entry.
        ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(e.fileID, uint64_t(st.st_ino));
        // deviceIDOf() turns the system's device number into the form the reader stores, so the
        // two can be compared.
        EXPECT_EQ(e.deviceID, pf::deviceIDOf(st.st_dev));
        EXPECT_EQ(e.flags, 0u);
        EXPECT_EQ(e.cloneID, 0u);
        EXPECT_FALSE(e.allocatedSizeEstimated) << "this file system reports allocated sizes";
        ASSERT_TRUE(e.modificationDate);
        // Seconds plus nanoseconds divided by 1e9, compared with a tolerance for the last digits
        // of a double.
        EXPECT_DOUBLE_EQ(*e.modificationDate, double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
        // Folders report 0 for links and sizes, although lstat gives values of its own for them.
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(e.linkCount, 0u);
            EXPECT_EQ(e.logicalSize, 0);
            EXPECT_EQ(e.allocatedSize, 0);
        } else {
            EXPECT_EQ(e.linkCount, uint32_t(st.st_nlink));
            EXPECT_EQ(e.logicalSize, int64_t(st.st_size));
            // st_blocks counts units of 512 bytes, whatever the block size of the file system.
            EXPECT_EQ(e.allocatedSize, int64_t(st.st_blocks) * 512);
        }
    }
    EXPECT_EQ(m["plain"].logicalSize, 5000);
    EXPECT_GE(m["plain"].allocatedSize, 5000);
    EXPECT_EQ(m["sparse"].logicalSize, 8 * 1024 * 1024);
    // Shows that the allocated size is not derived from the length: most of the file is a hole.
    EXPECT_LT(m["sparse"].allocatedSize, m["sparse"].logicalSize);
    EXPECT_EQ(m["link"].logicalSize, 6) << "the link's own length: \"folder\" is not followed";
    EXPECT_EQ(m[badName].logicalSize, 3);
    for (const char* name : {"hard2", "hard3"}) {
        EXPECT_EQ(m[name].fileID, m["hard1"].fileID);
        EXPECT_EQ(m[name].linkCount, 3u);
    }
    EXPECT_EQ(m["hard1"].linkCount, 3u);

    EXPECT_TRUE(BulkDirectoryReader::readEntries(dir / "empty").empty());
    writeFile(dir / "empty/._only", 1);
    EXPECT_EQ(BulkDirectoryReader::readEntries(dir / "empty").size(), 1u) << "a \"._\" name is an entry";
}

TEST(BulkDirectoryReaderRead, UntouchedEntriesComeBackApartWithNothingButNameAndType) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "mnt").c_str(), 0755), 0);
    writeFile(dir / "bound", 100);
    writeFile(dir / "plain", 100);
    // The name "absent" does not exist in the folder. It must produce neither an entry nor an
    // error, which leaves two of the three.
    const std::vector<std::string> untouched = {"mnt", "bound", "absent"};
    BulkListing listing = BulkDirectoryReader::readListing(dir.path(), untouched);
    // The untouched names are missing from the normal entries, so a caller that adds up sizes does
    // not count them.
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, "plain");
    EXPECT_EQ(listing.unreadableCount, 0u);
    auto m = byName(listing.untouched);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m["mnt"].objType, 2u);
    EXPECT_EQ(m["bound"].objType, 1u);
    // The fields stay at their defaults although "bound" holds 100 bytes, so a size of 0 here
    // means not asked for, not empty.
    for (auto& [name, e] : m) {
        SCOPED_TRACE(name);
        EXPECT_EQ(e.fileID, 0u);
        EXPECT_EQ(e.deviceID, 0u);
        EXPECT_EQ(e.logicalSize, 0);
        EXPECT_EQ(e.allocatedSize, 0);
        EXPECT_FALSE(e.allocatedSizeEstimated);
        EXPECT_FALSE(e.modificationDate);
    }
}

TEST(BulkDirectoryReaderRead, AFolderOf200000EntriesIsReadCompletely) {
    // Far more records than one buffer holds, so reading resumes many times. Made in
    // memory when possible: creating and removing 200,000 files on a disk is slow.
    TempDir dir(/*inMemory=*/true);
    constexpr int kCount = 200000;
    // Creating the files relative to an open folder spares resolving the whole path 200,000 times.
    const int dirfd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirfd, 0);
    char name[32];
    for (int i = 0; i < kCount; ++i) {
        // Six digits pad each number to the same width, so a name takes 12 characters and fits the
        // buffer with its NUL.
        std::snprintf(name, sizeof name, "entry-%06d", i);
        // Makes an empty regular file without opening it, so there is no descriptor to close for
        // each one.
        ASSERT_EQ(::mknodat(dirfd, name, S_IFREG | 0644, 0), 0) << name;
    }

    const auto entries = BulkDirectoryReader::readEntries(dir.path());
    // One counter for each number. The total alone could not tell a name that came twice from one
    // that was missed.
    std::vector<int> seen(kCount, 0);
    size_t unexpected = 0;
    for (const BulkEntry& e : entries) {
        int i = -1;
        // The range is checked before the number is used as an index, and anything that does not
        // fit is counted as unexpected.
        if (std::sscanf(e.name.c_str(), "entry-%d", &i) == 1 && i >= 0 && i < kCount)
            ++seen[size_t(i)];
        else
            ++unexpected;
    }
    EXPECT_EQ(entries.size(), size_t(kCount));
    EXPECT_EQ(unexpected, 0u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount) << "every name exactly once";

    for (int i = 0; i < kCount; ++i) {
        std::snprintf(name, sizeof name, "entry-%06d", i);
        ::unlinkat(dirfd, name, 0);
    }
    ::close(dirfd);
}

TEST(BulkDirectoryReaderRead, OpeningWhatIsNotAReadableFolderThrowsOpenFailed) {
    TempDir dir;
    writeFile(dir / "file", 1);
    struct Case {
        std::string path;
        int code;
    };
    // The last path has a NUL in its middle, and the explicit length of 6 keeps the characters
    // after it in the string. A C call would stop at the NUL, so the reader has to refuse such a
    // path itself.
    const Case cases[] = {
        {dir / "file", ENOTDIR},
        {dir / "missing", ENOENT},
        {dir.path() + std::string("\0/file", 6), EINVAL}, // would open the folder itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            BulkDirectoryReader::readEntries(c.path);
            ADD_FAILURE() << "no error";
        } catch (const BulkParserError& e) {
            // openFailed sets these cases apart from a read that breaks off later, which reports
            // readFailed.
            EXPECT_EQ(e.kind, BulkParserError::Kind::openFailed);
            EXPECT_EQ(e.code, c.code);
        }
    }
}

// ---- The buffer pool

TEST(BulkBufferPool, KeepsAtMost32AndHandsOutTheLastOneHandedBack) {
    BulkBufferPool pool;
    std::vector<BulkBufferPool::Buffer> out;
    std::vector<const std::byte*> addresses;
    for (int i = 0; i < 40; ++i) {
        // All 40 buffers are held at the same time, so each has an address of its own.
        out.push_back(pool.acquire());
        addresses.push_back(out.back().get());
    }
    for (auto& b : out)
        pool.release(std::move(b));
    EXPECT_EQ(pool.freeCount(), 32u) << "the 8 handed back beyond the limit were freed";

    auto first = pool.acquire();
    auto second = pool.acquire();
    // Buffers go back in the order 0 to 39. The first 32 are kept, so number 31 is on top and
    // comes out first, followed by 30.
    EXPECT_EQ(first.get(), addresses[31]);
    EXPECT_EQ(second.get(), addresses[30]);
    EXPECT_EQ(pool.freeCount(), 30u);
}

TEST(BulkBufferPool, ConcurrentReadsHandEveryBufferBackAndReuseTheLastOne) {
    TempDir dir;
    for (int i = 0; i < 20; ++i)
        writeFile(dir / ("f" + std::to_string(i)), 1);
    // The pool that readEntries() itself draws from, shared by all threads of the process.
    auto& pool = BulkBufferPool::shared();
    {
        // Start from a full pool: 40 reads then take 32 kept buffers and 8 new ones.
        std::vector<BulkBufferPool::Buffer> fill;
        for (int i = 0; i < 40; ++i)
            fill.push_back(pool.acquire());
        for (auto& b : fill)
            pool.release(std::move(b));
    }
    ASSERT_EQ(pool.freeCount(), 32u);

    // Holds every thread until all 40 have arrived, so that the reads overlap and compete for the
    // pool.
    std::latch start(40);
    std::vector<std::thread> threads;
    // Each thread writes to its own element, so no lock is needed, and the values are read after
    // the threads have been joined.
    std::vector<size_t> counts(40);
    for (int t = 0; t < 40; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            counts[size_t(t)] = BulkDirectoryReader::readEntries(dir.path()).size();
        });
    for (auto& t : threads)
        t.join();
    for (size_t c : counts)
        EXPECT_EQ(c, 20u);
    // All 40 threads have ended and handed back their buffers, and the pool again keeps no more
    // than its limit.
    EXPECT_EQ(pool.freeCount(), 32u);

    // A thread reads with the last buffer handed back, keeps it for its next read (a
    // failed one too) and hands it back when it ends.
    auto marked = pool.acquire();
    // After the release the address serves for comparison only and must not be read through.
    const std::byte* address = marked.get();
    pool.release(std::move(marked));
    std::thread reader([&] {
        BulkDirectoryReader::readEntries(dir.path());
        // One buffer less than the 32 in the pool, because this thread still holds the one it read
        // with.
        EXPECT_EQ(pool.freeCount(), 31u);
        // f0 is a file, so opening it as a folder fails. The count below must stay at 31: the
        // error neither hands the buffer back early nor takes a second one.
        EXPECT_THROW(BulkDirectoryReader::readEntries(dir / "f0"), BulkParserError);
        EXPECT_EQ(pool.freeCount(), 31u);
    });
    // The buffer returns to the pool as the thread ends, so the count can be checked only after
    // the join.
    reader.join();
    EXPECT_EQ(pool.freeCount(), 32u);
    // The pool gives out the last buffer returned, so getting the marked address proves that the
    // reader used that one.
    auto after = pool.acquire();
    EXPECT_EQ(after.get(), address) << "the read took the last buffer handed back and returned it";
    pool.release(std::move(after));
}
