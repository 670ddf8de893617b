/*
 * Runs trash, move and copy from makeSystemFileOperations on real files in temporary folders and
 * checks the outcome, the message, the progress reports and what is left on disk. Behaviour the
 * three share is tested by looping over calls(), a table that gives them one signature; the tests
 * branch on its label where results differ. A FileOperationControl carries the scan root, the
 * progress callback and the cancel flag into a call. The operations come from
 * operationsTrashingInto, so trashed items land in the test's own folder.
 */
#include "platform/FileOperations.h"

#include "FileFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <thread>

namespace qv {

namespace {

using test::exists;
using test::makeFolder;
using test::snapshot;
using test::TempDir;
using test::writeFile;
using Outcome = FileOperationResult::Outcome;

// The system's operations with the home trash in `dataHome`/Trash.
std::unique_ptr<FileOperations> operationsTrashingInto(const std::string& dataHome) {
    // The variable is in force only until this function returns, so the tests rely on the
    // operations taking XDG_DATA_HOME when they are made, not when they first trash something.
    const test::ScopedVariable trashHome("XDG_DATA_HOME", dataHome);
    return makeSystemFileOperations();
}

// One operation behind a common signature. `to` is the full path the item is to have, not its new
// parent, and trash ignores it. The label is more than trace text: tests compare it to decide what
// to expect and use it as a file name.
struct Call {
    const char* label;
    std::function<FileOperationResult(FileOperations&, const std::string& item, const std::string& to,
                                      const FileOperationControl&)>
        run;
};

std::vector<Call> calls() {
    return {
        {"trash", [](FileOperations& o, const std::string& item, const std::string&,
                     const FileOperationControl& c) { return o.moveToTrash(item, c); }},
        {"move", [](FileOperations& o, const std::string& item, const std::string& to,
                    const FileOperationControl& c) { return o.moveItem(item, to, c); }},
        {"copy", [](FileOperations& o, const std::string& item, const std::string& to,
                    const FileOperationControl& c) { return o.copyItem(item, to, c); }},
    };
}

TEST(SystemFileOperations, TrashIntoTheDataHomeAndRefuseToRemoveDownloads) {
    TempDir dir;
    std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");

    writeFile(dir / "old.log", "log");
    FileOperationResult trashed = operations->moveToTrash(dir / "old.log", {});
    ASSERT_TRUE(trashed.succeeded()) << trashed.message;
    EXPECT_EQ(test::readFile(dir / "data/Trash/files/old.log"), "log");

    writeFile(dir / "downloaded", "data");
    FileOperationResult evicted = operations->evictItem(dir / "downloaded");
    EXPECT_FALSE(evicted.succeeded());
    EXPECT_EQ(evicted.message, "Removing downloads is not supported on this system.");
    EXPECT_EQ(test::readFile(dir / "downloaded"), "data");
}

// Each of the three operations meets each of four cases in a new TempDir, 12 runs in all, and must
// fail with the same message whether the path leads elsewhere or nowhere.
TEST(SystemFileOperations, ActOnlyOnTheItemTheScanFound) {
    // Since the scan, a folder on the item's path was swapped for a link to another folder
    // that holds an item of the same name: that one must not be touched.
    struct Case {
        const char* label;
        const char* item;    // from the scan root
        const char* swapped; // the folder replaced by a link, from the scan root
    };
    const Case cases[] = {
        {"a folder, below a swapped folder", "a/b/item", "a"},
        {"a file, below a swapped folder", "a/b/file.txt", "a"},
        {"a folder, in a swapped folder", "a/b/item", "a/b"},
        {"an item gone since the scan", "a/b/gone", ""},
    };
    for (const Call& call : calls()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(call.label) + ": " + c.label);
            TempDir dir;
            // Both trees have the same shape and names and differ only in the contents, so a
            // swapped link leads to something that would pass for the item if only its path were
            // looked at.
            auto fill = [](const std::string& root, const std::string& whose) {
                makeFolder(root);
                makeFolder(root + "/a");
                makeFolder(root + "/a/b");
                makeFolder(root + "/a/b/item");
                writeFile(root + "/a/b/item/inside", whose);
                writeFile(root + "/a/b/file.txt", whose);
            };
            fill(dir / "scanned", "scanned");
            fill(dir / "elsewhere", "someone else's");
            makeFolder(dir / "to");
            // An empty `swapped` leaves the tree alone: fill never makes a/b/gone, so that case
            // fails by absence.
            if (*c.swapped) {
                const std::string swapped = dir / ("scanned/" + std::string(c.swapped));
                // The real folder has to move out of the way first, since symlink fails on a name
                // that exists. With "a" swapped, scanned/a becomes a link to elsewhere/a, and
                // scanned/a/b/item then names elsewhere/a/b/item.
                ASSERT_EQ(::rename(swapped.c_str(), (dir / "moved-away").c_str()), 0);
                ASSERT_EQ(::symlink((dir / ("elsewhere/" + std::string(c.swapped))).c_str(), swapped.c_str()),
                          0);
            }
            const auto elsewhere = snapshot(dir / "elsewhere");
            std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");
            FileOperationControl control;
            control.scanRoot = dir / "scanned";

            FileOperationResult result =
                call.run(*operations, dir / ("scanned/" + std::string(c.item)), dir / "to/item", control);
            EXPECT_EQ(result.outcome, Outcome::failed);
            EXPECT_EQ(result.message, "It changed since the scan; rescan to act on it.");
            EXPECT_EQ(snapshot(dir / "elsewhere"), elsewhere);
            EXPECT_FALSE(exists(dir / "to/item"));
            // A refusal may not leave even an empty trash behind.
            EXPECT_FALSE(exists(dir / "data/Trash/files"));
        }
    }
}

TEST(SystemFileOperations, AScanRootThatIsALinkToAFolderIsFollowedAsTheScanDid) {
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.label);
        TempDir dir;
        makeFolder(dir / "real");
        makeFolder(dir / "real/sub");
        writeFile(dir / "real/sub/item", "mine");
        ASSERT_EQ(::symlink("real", (dir / "root-link").c_str()), 0);
        makeFolder(dir / "to");
        std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");
        FileOperationControl control;
        // The trailing slash belongs to the case: a root written this way must still be matched
        // with the item path root-link/sub/item.
        control.scanRoot = dir / "root-link/";

        FileOperationResult result =
            call.run(*operations, dir / "root-link/sub/item", dir / "to/item", control);
        ASSERT_TRUE(result.succeeded()) << result.message;
        const std::string arrived =
            std::string_view(call.label) == "trash" ? dir / "data/Trash/files/item" : dir / "to/item";
        EXPECT_EQ(test::readFile(arrived), "mine");
        EXPECT_EQ(exists(dir / "real/sub/item"), std::string_view(call.label) == "copy");
    }
}

// A chain of folders whose path is longer than the kernel takes in one call, made one
// folder at a time; the path of its deepest folder.
std::string makeFoldersBeyondPathMax(const std::string& root) {
    makeFolder(root);
    std::string path = root;
    // Each round adds 251 bytes, a slash and 250 times one letter. With PATH_MAX at 4096 and a
    // root of 30 bytes that makes 17 folders, `a` to `q`, and a path of 4297 bytes. A single name
    // stays under the usual limit of 255 bytes.
    for (char c = 'a'; path.size() <= PATH_MAX; ++c) {
        const int fd = test::openFolderAt(path);
        const std::string name(250, c);
        // mkdirat gets only the new name, relative to the open parent, because the whole path
        // would fail with ENAMETOOLONG once it passes the limit. EXPECT is used since ASSERT
        // returns without a value, which a function returning a string can't do.
        EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        ::close(fd);
        path += "/" + name;
    }
    return path;
}

TEST(SystemFileOperations, AnItemBeyondTheLongestPathTheKernelTakesIsActedOnLikeAnyOther) {
    for (bool withScanRoot : {false, true}) {
        for (const Call& call : calls()) {
            SCOPED_TRACE(std::string(call.label) + (withScanRoot ? ", with a scan root" : ""));
            TempDir dir;
            const std::string deep = makeFoldersBeyondPathMax(dir / "deep");
            test::writeFileAt(deep, "item", "far down");
            makeFolder(dir / "to");
            std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");
            FileOperationControl control;
            if (withScanRoot)
                control.scanRoot = dir / "deep";

            FileOperationResult result = call.run(*operations, deep + "/item", dir / "to/item", control);
            ASSERT_TRUE(result.succeeded()) << result.message;
            const bool isTrash = std::string_view(call.label) == "trash";
            EXPECT_EQ(test::readFile(isTrash ? dir / "data/Trash/files/item" : dir / "to/item"), "far down");
            EXPECT_EQ(test::readFileAt(deep, "item").has_value(), std::string_view(call.label) == "copy");
            if (isTrash) {
                const std::string info = test::readFile(dir / "data/Trash/info/item.trashinfo").value_or("");
                // The newlines on both sides make this match the whole Path line, so a path cut at
                // PATH_MAX would fail. It is compared unencoded because the long names are plain
                // letters, which need no escapes. The message shows 200 bytes at most, as the path
                // alone is over 4096.
                EXPECT_NE(info.find("\nPath=" + deep + "/item\n"), std::string::npos) << info.substr(0, 200);
            }
        }
    }
    // And a destination folder that deep.
    TempDir dir;
    const std::string deep = makeFoldersBeyondPathMax(dir / "deep");
    writeFile(dir / "item", "up here");
    std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");
    FileOperationResult copied = operations->copyItem(dir / "item", deep + "/copy", {});
    ASSERT_TRUE(copied.succeeded()) << copied.message;
    FileOperationResult moved = operations->moveItem(dir / "item", deep + "/moved", {});
    ASSERT_TRUE(moved.succeeded()) << moved.message;
    EXPECT_EQ(test::readFileAt(deep, "copy"), "up here");
    EXPECT_EQ(test::readFileAt(deep, "moved"), "up here");
    EXPECT_FALSE(exists(dir / "item"));
}

TEST(SystemFileOperations, APathTooLongForTheKernelFollowsLinksAsTheKernelWould) {
    // Through a link to the deep folders: one in a folder of our own is followed; one that
    // another user put in a sticky folder anyone may write to is not, as the kernel refuses
    // (fs.protected_symlinks), whatever the length of the path.
    TempDir dir;
    const std::string deep = makeFoldersBeyondPathMax(dir / "deep");
    test::writeFileAt(deep, "item", "far down");
    // What follows dir/deep, with its leading slash, so it can be appended to either link to name
    // the same deepest folder.
    const std::string below = deep.substr((dir / "deep").size());
    makeFolder(dir / "own");
    ASSERT_EQ(::symlink((dir / "deep").c_str(), (dir / "own/link").c_str()), 0);
    makeFolder(dir / "shared", 01777);
    ASSERT_EQ(::symlink((dir / "deep").c_str(), (dir / "shared/link").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the deep
    // folder. Where the process isn't allowed to change owners, the test stops here.
    ASSERT_EQ(::lchown((dir / "shared/link").c_str(), 65534, 65534), 0);
    // What the kernel does with that link in a path it takes (the trailing slash follows it).
    const bool kernelRefuses = ::access((dir / "shared/link/").c_str(), F_OK) != 0 && errno == EACCES;
    std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");

    FileOperationResult followed = operations->copyItem(dir / "own/link" + below + "/item", dir / "copy", {});
    ASSERT_TRUE(followed.succeeded()) << followed.message;
    EXPECT_EQ(test::readFile(dir / "copy"), "far down");

    FileOperationResult refused =
        operations->copyItem(dir / "shared/link" + below + "/item", dir / "refused", {});
    // The kernel's answer was probed above because the protection can be switched off. If it lets
    // the short path through, the long one must succeed as well.
    EXPECT_EQ(refused.succeeded(), !kernelRefuses) << refused.message;
    if (kernelRefuses) {
        EXPECT_EQ(refused.message, "Couldn't copy it: Permission denied.");
    }
}

// A folder of 40 small files and one of 24 MiB.
constexpr int64_t kLarge = 24 << 20;
void makeFolderWithALargeFile(const std::string& root) {
    makeFolder(root);
    makeFolder(root + "/small");
    for (int i = 0; i < 40; ++i)
        writeFile(root + "/small/" + std::to_string(i), std::string(1000, 'a' + i % 26));
    writeFile(root + "/large", std::string(kLarge, 'L'));
}
// 25,165,824 + 40,000 = 25,205,824. Folders add no bytes but do count as entries: 2 folders and 41
// files make 43.
constexpr int64_t kFolderBytes = kLarge + 40 * 1000;
constexpr int64_t kFolderEntries = 43; // the item, its folder "small", 41 files

// What the progress callback was told, in call order, and the thread of its latest call. There is
// no lock, so it may be read only once the operation has ended.
struct Reports {
    std::vector<std::pair<int64_t, int64_t>> seen;
    std::thread::id thread;
};

// The callback keeps a reference to `reports`, which must therefore outlive the returned control
// and every operation run with it.
FileOperationControl listeningTo(Reports& reports) {
    FileOperationControl control;
    control.progressed = [&reports](int64_t bytes, int64_t entries) {
        reports.seen.emplace_back(bytes, entries);
        reports.thread = std::this_thread::get_id();
    };
    return control;
}

// Reports hold running totals, not steps: neither number may fall, equal neighbours are fine, and
// the last pair must be the full amount. A failed ASSERT leaves this helper but not the calling
// test.
void expectSteadyProgressTo(const Reports& reports, int64_t bytes, int64_t entries) {
    ASSERT_FALSE(reports.seen.empty());
    EXPECT_EQ(reports.seen.back(), std::pair(bytes, entries));
    for (size_t i = 1; i < reports.seen.size(); ++i) {
        EXPECT_GE(reports.seen[i].first, reports.seen[i - 1].first);
        EXPECT_GE(reports.seen[i].second, reports.seen[i - 1].second);
    }
}

TEST(SystemFileOperations, ReportProgressBetweenFilesAndWithinALargeOneFromTheThreadTheyRunOn) {
    TempDir dir;
    makeFolderWithALargeFile(dir / "item");
    makeFolder(dir / "to");
    std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");

    // The window runs them on a worker thread, one at a time.
    auto onWorker = [&](const std::function<FileOperationResult()>& call) {
        // The worker writes `result`, and join orders that write before the read in the return, so
        // no lock is needed.
        FileOperationResult result;
        std::thread worker([&] { result = call(); });
        // Taken before join, after which get_id returns the id of no thread.
        const std::thread::id workerId = worker.get_id();
        worker.join();
        return std::pair(result, workerId);
    };

    Reports copied;
    const FileOperationControl copyControl = listeningTo(copied);
    auto [copy, copyThread] =
        onWorker([&] { return operations->copyItem(dir / "item", dir / "to/copy", copyControl); });
    ASSERT_TRUE(copy.succeeded()) << copy.message;
    expectSteadyProgressTo(copied, kFolderBytes, kFolderEntries);
    EXPECT_EQ(copied.thread, copyThread);

    Reports large;
    const FileOperationControl largeControl = listeningTo(large);
    auto [single, singleThread] =
        onWorker([&] { return operations->copyItem(dir / "item/large", dir / "to/large", largeControl); });
    ASSERT_TRUE(single.succeeded()) << single.message;
    expectSteadyProgressTo(large, kLarge, 1);
    // Reports of 0 and of the full 25,165,824 bytes are left out, so the three must come from
    // inside the file.
    EXPECT_GE(std::count_if(large.seen.begin(), large.seen.end(),
                            [](const auto& report) { return report.first > 0 && report.first < kLarge; }),
              3)
        << "a large file reports as it goes";

    // A rename or a trash is one step.
    for (const Call& call : calls()) {
        if (std::string_view(call.label) == "copy")
            continue;
        SCOPED_TRACE(call.label);
        writeFile(dir / call.label, "x");
        Reports one;
        const FileOperationControl control = listeningTo(one);
        FileOperationResult result = call.run(*operations, dir / call.label, dir / "to/moved", control);
        ASSERT_TRUE(result.succeeded()) << result.message;
        // No data is copied, so there is one report: 0 bytes and 1 entry.
        EXPECT_EQ(one.seen, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}}));
    }

    // A move to another file system reports as the copy does.
    test::runOnSecondDevice(
        dir.path(),
        [&](const test::SecondDevice& other) {
            Reports moved;
            const FileOperationControl control = listeningTo(moved);
            // A rename can't cross file systems, so the data has to be copied and the totals are
            // those of the copy. dir/item is still whole because it was only copied from until
            // now.
            FileOperationResult result = operations->moveItem(dir / "item", other.path + "/item", control);
            ASSERT_TRUE(result.succeeded()) << result.message;
            expectSteadyProgressTo(moved, kFolderBytes, kFolderEntries);
        },
        "size=64m");
}

TEST(SystemFileOperations, ACancelLeavesTheItemWhollyWhereItWas) {
    TempDir dir;
    makeFolder(dir / "to");
    std::unique_ptr<FileOperations> operations = operationsTrashingInto(dir / "data");
    std::atomic<bool> cancel{true};

    // Asked before it began: nothing at all happens.
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.label);
        // These folders, dir/trash, dir/move and dir/copy, must come out of the cancelled calls
        // whole; the halfway cancels below use two of them as their items.
        makeFolderWithALargeFile(dir / call.label);
        const auto before = snapshot(dir / call.label);
        Reports reports;
        FileOperationControl control = listeningTo(reports);
        control.cancelRequested = &cancel;
        FileOperationResult result = call.run(*operations, dir / call.label, dir / "to/item", control);
        EXPECT_EQ(result.outcome, Outcome::cancelled);
        EXPECT_EQ(snapshot(dir / call.label), before);
        EXPECT_FALSE(exists(dir / "to/item"));
        EXPECT_FALSE(exists(dir / "data/Trash/files"));
        EXPECT_TRUE(reports.seen.empty());
    }

    // Asked halfway through a copy, the first time it reports: the copy made so far goes.
    auto cancelHalfway = [&](const std::string& item, const std::string& destination, bool isMove) {
        std::atomic<bool> halfway{false};
        FileOperationControl control;
        control.cancelRequested = &halfway;
        // Sets the flag from inside the operation. Reports of 0 bytes are passed over so that the
        // cancel comes after data has been written.
        control.progressed = [&](int64_t bytes, int64_t) {
            if (bytes > 0)
                halfway = true;
        };
        const auto before = snapshot(item);
        FileOperationResult result = isMove ? operations->moveItem(item, destination, control)
                                            : operations->copyItem(item, destination, control);
        EXPECT_TRUE(halfway.load()) << "it never reported";
        EXPECT_EQ(result.outcome, Outcome::cancelled) << result.message;
        EXPECT_EQ(snapshot(item), before);
        EXPECT_FALSE(exists(destination));
    };
    {
        SCOPED_TRACE("copy halfway");
        cancelHalfway(dir / "copy", dir / "to/item", false);
    }
    test::runOnSecondDevice(
        dir.path(),
        [&](const test::SecondDevice& other) {
            SCOPED_TRACE("move to another file system halfway");
            // For a move this also checks the order: the source may lose nothing before the copy
            // is complete.
            cancelHalfway(dir / "move", other.path + "/item", true);
        },
        "size=64m");
}

} // namespace
} // namespace qv
