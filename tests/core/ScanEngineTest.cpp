/*
 * Checks that ScanEngine lets one scan into its backend at a time and hands results and
 * cancellation back to the caller, then fixes the rules of the path helpers and of the default
 * device lookup. The engine tests run against a fake backend that touches no files and notes when
 * two scans are inside it together. The path tests are tables of input and expected output. The
 * device test works on a real temporary folder.
 */
#include "model/core/ScanEngine.h"
#include "model/core/Paths.h"

#include "ScanTestSupport.h"
#include "model/core/BulkDirectoryReader.h"
#include "platform/BulkAttributeCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qv {
namespace {

using namespace qv::test;

// Stays inside scan() for 5 ms, so that callers let in together would very likely meet there.
class FakeBackend : public ScanBackend {
public:
    ScanResult scan(const std::string& root, const CancellationToken& cancel) override {
        int now = ++running;
        // The count passes 1 only while another call is between its increment and its decrement.
        overlapped = overlapped || now > 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Leaves the count before the cancellation check, so a scan that throws does not look as
        // if it were still running.
        --running;
        if (cancel.isCancelled())
            throw ScanCancelled();
        // The root is named after the requested path and the count is a fixed 3, which lets a
        // caller see that both parts of the result came through.
        return {.root = FileNode::create({.name = root, .isDirectory = true}),
                .accounting = {.restrictedPathCount = 3}};
    }
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
};

TEST(ScanEngine, ForwardsToItsBackendOneScanAtATime) {
    auto backend = std::make_unique<FakeBackend>();
    // Taken before the move, because the engine owns the backend afterwards; the pointer is good
    // for as long as the engine lives.
    FakeBackend* fake = backend.get();
    ScanEngine engine(std::move(backend));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            ScanResult r = engine.scan("/x", CancellationToken());
            EXPECT_EQ(r.root->name(), "/x");
            EXPECT_EQ(r.accounting.restrictedPathCount, 3);
        });
    }
    // The flag is read after every thread has ended, so it covers all four scans.
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(fake->overlapped.load());
}

TEST(ScanEngine, PassesCancellationOnUnchanged) {
    ScanEngine engine(std::make_unique<FakeBackend>());
    CancellationToken token;
    // Cancelled before the scan starts, so the fake always throws and the exception has to cross
    // the engine to reach the caller.
    token.cancel();
    EXPECT_THROW(engine.scan("/x", token), ScanCancelled);
}

TEST(ScanEngine, RootPathIsTheStandardizedRootOnly) {
    struct Case {
        const char* path;
        bool isRoot;
    } cases[] = {
        {"/", true},
        {"//", true},
        {"/.", true},
        {"/..", true},
        {"/tmp/..", true},
        {"/a/b/../..", true},
        {"/Volumes/Data", false},
        {"/root", false},
        {"/home/me/", false},
        {"", false},
        {"tmp/..", false},
    };
    // Each ".." takes away one name before it: "/a/b/../.." loses both and is the root, while the
    // relative "tmp/.." never becomes "/".
    for (const Case& c : cases)
        EXPECT_EQ(isRootPath(c.path), c.isRoot) << c.path;
}

TEST(ScanEngine, StandardizedPathIsLexicalAndKeepsRawBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"a/../../b", "../b"},
        {"/x\xff/y", "/x\xff/y"},
        {".", "."},
        {"/System/Volumes", "/System/Volumes"},
    };
    // A ".." with nothing left to take away is dropped in an absolute path but kept in a relative
    // one: in "a/../../b" the first removes "a" and the second stays, giving "../b".
    for (const Case& c : cases)
        EXPECT_EQ(standardizedPath(c.in), c.out) << c.in;
}

// The engines build every entry's path and every folder's prefix with joinPath, and take a
// root's path through scanRootPath: one separator between the parts, "/" kept whole; a path
// splits into its components with the separators, however many, left out.
TEST(ScanEngine, PathsJoinAndSplitAtOneSeparator) {
    struct Case {
        const char* parent;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/", "a", "/a"},
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"", "a", "/a"},
        {"/", "", "/"},
        {"/a", "", "/a/"},
        {"/x\xff", "\xfe", "/x\xff/\xfe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinPath(c.parent, c.name), c.joined) << c.parent << " + " << c.name;

    struct RootCase {
        const char* in;
        const char* out;
    } roots[] = {{"/", "/"}, {"///", "/"}, {"/a/", "/a"}, {"/a//", "/a"}, {"/a/./", "/a/."}, {"", ""}};
    // Only trailing separators go: "/a/./" becomes "/a/.", where standardizing would also drop the
    // dot.
    for (const RootCase& c : roots)
        EXPECT_EQ(scanRootPath(c.in), c.out) << c.in;

    EXPECT_EQ(pathComponents("//a///b/"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(pathComponents("a/\xff"), (std::vector<std::string_view>{"a", "\xff"}));
    EXPECT_TRUE(pathComponents("/").empty());
    EXPECT_TRUE(pathComponents("").empty());
}

TEST(ScanEngine, DefaultDeviceIDsAgreeWithTheReaderAndFollowLinks) {
    TempDir dir;
    writeFile(dir / "f", 10);
    // A path that cannot be found gives no device, not an exception or a made-up number.
    EXPECT_EQ(defaultDeviceIDProvider(dir / "missing"), std::nullopt);

    std::optional<int32_t> device = defaultDeviceIDProvider(dir / "f");
    ASSERT_TRUE(device);
    auto entries = BulkDirectoryReader::readEntries(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    // The provider's number is signed, so it is cast to compare the same 32 bits without regard to
    // sign.
    EXPECT_EQ(uint32_t(*device), entries[0].deviceID);

    // A link to a folder on another file system reports that file system's device.
    struct stat here {
    }, there{};
    ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
    // Without a second device, following the link and not following it would give the same answer.
    if (::stat("/proc", &there) != 0 || there.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system to link to";
    ASSERT_EQ(::symlink("/proc", (dir / "elsewhere").c_str()), 0);
    EXPECT_EQ(defaultDeviceIDProvider(dir / "elsewhere"), int32_t(platform::deviceIDOf(there.st_dev)));
    // The link itself lies on the temporary folder's device, so a different answer shows that its
    // target was asked.
    EXPECT_NE(defaultDeviceIDProvider(dir / "elsewhere"), device);
}

} // namespace
} // namespace qv
