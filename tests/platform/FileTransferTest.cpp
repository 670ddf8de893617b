/*
 * Moves and copies real files in temporary folders and compares snapshots of whole trees from
 * before and after, so that what arrives, what stays and what must not be touched are all checked.
 * Many tests run the same cases through the table from operations(): a move by rename, a move
 * forced to copy, and a copy. Injected system calls and a hook before the removal of the original
 * make a call fail, or change a file, at a chosen moment. Dropped capabilities, descriptor limits
 * and mounts are confined to forked children, whose failed expectations or reasons to skip reach
 * the test through runInChild.
 */
#include "platform/FileCopier.h"
#include "platform/FileMover.h"
#include "platform/ItemPath.h"

#include "FileFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/sysmacros.h>

namespace qv {
namespace {

using test::exists;
using test::makeFolder;
using test::snapshot;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;

// A rename that always reports another device, so the copy-verify-remove road of a move
// runs on the test's own folder; `beforeRemoval` runs between the copy and the removal of
// the original.
FileMover moverAcrossDevices(std::function<void()> beforeRemoval = {}) {
    // The first hook has the parameters of renameat2. EXDEV is the kernel's answer when two names
    // lie on different mounts, and errno has to be set before -1 is returned, as after a real
    // call.
    return FileMover(FileMover::Hooks{[](int, const char*, int, const char*, unsigned) {
                                          errno = EXDEV;
                                          return -1;
                                      },
                                      std::move(beforeRemoval)});
}

// One way to take an item from the first path to the second. The label is more than a text for
// traces: several tests compare it with "move" or "move by copy" to leave an operation out, and
// the hard link test names a folder after it, so a changed label changes what is tested.
struct Operation {
    const char* label;
    std::function<FileOperationResult(const std::string&, const std::string&)> run;
    // Whether the original must still exist after a success. Tests compare it directly with
    // exists() on the source.
    bool keepsSource;
};

// Each run makes a new FileMover or FileCopier, so nothing carries over from one case to the next.
std::vector<Operation> operations() {
    return {
        {"move", [](const std::string& a, const std::string& b) { return FileMover().moveItem(a, b); },
         false},
        {"move by copy",
         [](const std::string& a, const std::string& b) { return moverAcrossDevices().moveItem(a, b); },
         false},
        {"copy", [](const std::string& a, const std::string& b) { return FileCopier().copyItem(a, b); },
         true},
    };
}

// A folder with a bit of everything a copy has to keep: modes, times to the nanosecond,
// links that point inside, outside and nowhere, a pipe, an empty folder, and a read-only
// folder when asked (which only root may take away from its place).
void makeMixedTree(const std::string& root, bool withReadOnlyFolder) {
    // The entries come first and the times last, because each entry made in a folder moves that
    // folder's modification time. The snapshots compare these times to the nanosecond, so an entry
    // added at the end would undo the time set on its folder.
    makeFolder(root, 0750);
    writeFile(root + "/notes.txt", "some notes\n", 0640);
    writeFile(root + "/empty", "", 0600);
    writeFile(root + "/script.sh", "#!/bin/sh\n", 0755);
    makeFolder(root + "/sub");
    // The size is 3145745 bytes: large enough for more than one step of a copy that works in
    // pieces, and no multiple of a block, so the last piece is a short one.
    writeFile(root + "/sub/big.bin", std::string(3 * 1024 * 1024 + 17, 'x'));
    makeFolder(root + "/sub/deeper");
    writeFile(root + "/sub/deeper/leaf", "leaf");
    if (withReadOnlyFolder) {
        makeFolder(root + "/readonly");
        writeFile(root + "/readonly/kept", "kept", 0444);
    }
    // The target is relative to the folder of the link, so it leads from sub to notes.txt in the
    // root. A copy has to keep this text as it is: a link resolved while copying would show
    // another target in the snapshot.
    ASSERT_EQ(::symlink("../notes.txt", (root + "/sub/to-notes").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/hostname", (root + "/absolute-link").c_str()), 0);
    ASSERT_EQ(::symlink("no/such/target", (root + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0620), 0);
    makeFolder(root + "/empty-folder", 0700);
    // Gives each of these entries a time of its own, so that times mixed up between entries show:
    // notes.txt gets 1500000000.123456789, and sub, the fifth, gets 1500000004.123456793. The link
    // gets its own time too, as setTime doesn't follow links.
    long step = 0;
    for (const char* rel : {"/notes.txt", "/sub/to-notes", "/pipe", "/sub/deeper", "/sub"}) {
        test::setTime(root + rel, 1500000000 + step, 123456789 + step);
        ++step;
    }
    if (withReadOnlyFolder) {
        test::setTime(root + "/readonly", 1400000000, 5);
        // The write permission goes last, after the file inside was made; a user without
        // capabilities could add nothing to the folder afterwards. A chmod leaves the modification
        // time that was just set as it is.
        ASSERT_EQ(::chmod((root + "/readonly").c_str(), 0555), 0);
    }
    // The root comes after everything made in it. 999999999 is the largest valid count of
    // nanoseconds, so a copy that rounds to a coarser unit changes the time.
    test::setTime(root, 1300000000, 999999999);
}

// Runs each pairing of source and destination through all three operations. Besides the refusal
// and its text, both parent folders must be as they were, which rules out a replaced file, a
// merged folder and a source that is already gone.
TEST(FileTransfer, AnItemAlreadyAtTheDestinationIsNeverReplacedOrMergedInto) {
    struct Case {
        const char* label;
        std::function<void(const std::string&)> makeSource;
        std::function<void(const std::string&)> makeDestination;
    };
    // These helpers return functions that make an entry at a path given later. They capture the
    // text by value, because the returned function is called after the helper's own argument is
    // gone.
    auto file = [](std::string content) {
        return [content](const std::string& path) { writeFile(path, content); };
    };
    auto folderWith = [](std::string name) {
        return [name](const std::string& path) {
            makeFolder(path);
            // An empty name asks for an empty folder. That case matters because a plain rename may
            // replace an empty folder with another folder without an error.
            if (!name.empty())
                writeFile(path + "/" + name, "inside " + name);
        };
    };
    auto link = [](std::string target) {
        return [target](const std::string& path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); };
    };
    // The links count as items themselves. A check that follows links would find nothing behind
    // "nowhere" and take the name for free, while ".." leads from the folder "to" to the test
    // folder, so following it would put the item there.
    const Case cases[] = {
        {"file onto file", file("new"), file("old")},
        {"file onto folder", file("new"), folderWith("a")},
        {"folder onto empty folder", folderWith("a"), folderWith("")},
        {"folder onto folder", folderWith("a"), folderWith("b")},
        {"folder onto same-named folder content", folderWith("a"), folderWith("a")},
        {"folder onto file", folderWith("a"), file("old")},
        {"file onto dangling link", file("new"), link("nowhere")},
        {"folder onto link to a folder", folderWith("a"), link("..")},
    };
    for (const Operation& operation : operations()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation.label) + ": " + c.label);
            TempDir dir;
            makeFolder(dir / "from");
            makeFolder(dir / "to");
            c.makeSource(dir / "from/item");
            c.makeDestination(dir / "to/item");
            const auto source = snapshot(dir / "from");
            // The snapshot is of the folder around the item, with its modification time. So a
            // partial copy left under another name shows, and normally also one that was made and
            // removed again.
            const auto destination = snapshot(dir / "to");

            FileOperationResult result = operation.run(dir / "from/item", dir / "to/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_THAT(result.message, HasSubstr("An item with the same name is already there."));
            EXPECT_EQ(snapshot(dir / "to"), destination);
            EXPECT_EQ(snapshot(dir / "from"), source);
        }
    }
}

TEST(FileTransfer, KeepsTheBytesOfNamesThatAreNotUtf8) {
    // The byte E9 is an accented letter in Latin-1 but no complete UTF-8 here, and FF and FE occur
    // in no UTF-8 at all. Linux names are plain bytes, so any conversion on the way would lose
    // them or fail to find the file.
    const std::string name = "caf\xe9 \xff\xfe";
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.label);
        TempDir dir;
        makeFolder(dir / "to");
        makeFolder(dir / name);
        writeFile(dir / (name + "/\x80\x81.txt"), "latin-1 and stray bytes");
        // C3 announces a two-byte character, but 28 is a plain "(" and no continuation. A decoder
        // that skips two bytes for the lead would swallow it.
        makeFolder(dir / (name + "/sub \xc3\x28"));
        writeFile(dir / (name + "/sub \xc3\x28/x"), "x");
        const auto before = snapshot(dir / name);
        struct stat original {};
        ASSERT_EQ(::lstat((dir / name).c_str(), &original), 0);

        FileOperationResult result = operation.run(dir / name, dir / ("to/" + name));
        ASSERT_TRUE(result.succeeded()) << result.message;
        EXPECT_EQ(snapshot(dir / ("to/" + name)), before);
        EXPECT_EQ(exists(dir / name), operation.keepsSource);
        struct stat moved {};
        ASSERT_EQ(::lstat((dir / ("to/" + name)).c_str(), &moved), 0);
        if (std::string_view(operation.label) == "move") {
            // The inode number tells the two kinds of move apart: a rename keeps it, while a copy
            // makes a new inode. It is checked just for the plain move, since both names are in
            // one test folder.
            EXPECT_EQ(moved.st_ino, original.st_ino) << "a move on one file system is a rename";
        }
    }
}

TEST(FileTransfer, CopiesKeepLinksPipesDevicesModesAndTimesAndNeverOpenAPipe) {
    // Opening the pipe for reading would wait for a writer forever.
    test::HangGuard guard(30);
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.label);
        TempDir dir;
        makeFolder(dir / "to");
        makeMixedTree(dir / "tree", operation.keepsSource || ::geteuid() == 0);
        // Devices can be made only with the right to; where that is missing the copy of
        // one must fail instead (below).
        const bool canMakeDevices = ::mknod((dir / "tree/null").c_str(), S_IFCHR | 0640, makedev(1, 3)) == 0;
        // Taken after the attempt to make the device, since a new entry also moves the time set on
        // the tree's root. Where mknod was refused there is no such entry, and the rest of the
        // test runs without it.
        const auto before = snapshot(dir / "tree");

        FileOperationResult result = operation.run(dir / "tree", dir / "to/tree");
        ASSERT_TRUE(result.succeeded()) << result.message;
        EXPECT_EQ(snapshot(dir / "to/tree"), before);
        EXPECT_EQ(exists(dir / "tree"), operation.keepsSource);
        if (canMakeDevices) {
            // The subscript adds an entry with mode 0 when the name is missing, so a device that
            // was lost makes this expectation fail instead of throwing.
            EXPECT_TRUE(S_ISCHR(snapshot(dir / "to/tree")["null"].mode));
        }

        // Items that are not folders, on their own.
        for (const char* single : {"pipe", "dangling", "notes.txt"}) {
            // After a move the original tree is gone, so the single items are taken from where the
            // tree arrived; after a copy they still come from the original. Either way the target
            // is a free name directly in "to".
            const std::string from = operation.keepsSource ? dir / ("tree/" + std::string(single))
                                                           : dir / ("to/tree/" + std::string(single));
            const auto item = snapshot(from);
            FileOperationResult alone = operation.run(from, dir / (std::string("to/") + single));
            ASSERT_TRUE(alone.succeeded()) << single << ": " << alone.message;
            EXPECT_EQ(snapshot(dir / (std::string("to/") + single)), item) << single;
        }
        // Without root, the fixture can't be removed through read-only folders.
        ::chmod((dir / "tree/readonly").c_str(), 0755);
        ::chmod((dir / "to/tree/readonly").c_str(), 0755);
    }
}

TEST(FileTransfer, ADestinationInsideTheItemIsRefused) {
    struct Case {
        const char* label;
        const char* destination; // from the test folder
        const char* message;
    };
    // The last two cases defeat a comparison of the paths as text. "./item/./sub//item" has to be
    // reduced to item/sub/item first, and "link-into/item" shares no beginning with the item at
    // all until the link to item/sub is followed.
    const Case cases[] = {
        {"the item itself", "item", "The destination is the item itself."},
        {"a folder in it", "item/sub/item", "The destination is inside it."},
        {"its own new name in it", "item/copy", "The destination is inside it."},
        {"a path with dots", "./item/./sub//item", "The destination is inside it."},
        {"through a link into it", "link-into/item", "The destination is inside it."},
    };
    for (const Operation& operation : operations()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation.label) + ": " + c.label);
            TempDir dir;
            makeFolder(dir / "item");
            makeFolder(dir / "item/sub");
            writeFile(dir / "item/sub/file", "content");
            ASSERT_EQ(::symlink("item/sub", (dir / "link-into").c_str()), 0);
            const auto before = snapshot(dir / "item");

            // The path that starts with a dot is joined by hand, so its dots and doubled slash
            // reach the operation as they are written in the table.
            std::string destination =
                c.destination[0] == '.' ? dir.path() + "/" + c.destination : dir / c.destination;
            FileOperationResult result = operation.run(dir / "item", destination);
            EXPECT_FALSE(result.succeeded());
            EXPECT_THAT(result.message, HasSubstr(c.message));
            EXPECT_EQ(snapshot(dir / "item"), before);
        }
    }
}

TEST(FileTransfer, ACopyThatFailsHalfwayLeavesNothingBehind) {
    // An unreadable file deep inside: whatever was copied before it goes again. Root reads
    // everything, so the copy runs in a child that gave up its capabilities.
    for (const Operation& operation : operations()) {
        if (std::string_view(operation.label) == "move")
            continue; // a rename reads nothing
        SCOPED_TRACE(operation.label);
        TempDir dir;
        makeFolder(dir / "to");
        // Without the read-only folder: a move without capabilities can't empty it, so it could be
        // refused for that and never show what happens at the unreadable file.
        makeMixedTree(dir / "tree", false);
        makeFolder(dir / "tree/sub/deeper/locked-parent");
        writeFile(dir / "tree/sub/deeper/locked-parent/secret", "secret", 0000);
        // Taken in the parent. Run as root it holds the real bytes of the locked file; run by
        // another user it holds "<unreadable>" both before and after, so the comparison works in
        // either case.
        const auto before = snapshot(dir / "tree");
        test::runInChild(test::dropPrivileges, [&] {
            FileOperationResult result = operation.run(dir / "tree", dir / "to/tree");
            EXPECT_FALSE(result.succeeded());
            // The path begins inside the item, and the reason follows it, so the message leads to
            // the one entry that stopped the whole copy.
            EXPECT_THAT(result.message, HasSubstr("“sub/deeper/locked-parent/secret”: Permission denied."));
            EXPECT_FALSE(exists(dir / "to/tree"));
        });
        // Here, where the locked file can be read to compare it.
        EXPECT_EQ(snapshot(dir / "tree"), before);
    }
}

TEST(FileTransfer, AMoveAcrossDevicesLeavesTheOriginalWhenItCouldNotRemoveIt) {
    struct Case {
        const char* label;
        std::function<void(const std::string&)> lock; // takes the right to remove away
        const char* message;
    };
    // Removing a name needs write permission on the folder that holds it, not on the entry itself.
    // So mode 0555 on "from" protects the item as a whole, while on "item/sub" it protects just
    // the file inside. The two messages tell these apart: one speaks of the item's folder, the
    // other names "sub".
    const Case cases[] = {
        {"a read-only folder holds it",
         [](const std::string& dir) { ASSERT_EQ(::chmod((dir + "/from").c_str(), 0555), 0); },
         "It can't be removed from its folder: Permission denied."},
        {"a read-only folder inside it",
         [](const std::string& dir) { ASSERT_EQ(::chmod((dir + "/from/item/sub").c_str(), 0555), 0); },
         "“sub”: Its content can't be removed from its place: Permission denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        makeFolder(dir / "from");
        makeFolder(dir / "to");
        makeFolder(dir / "from/item");
        makeFolder(dir / "from/item/sub");
        writeFile(dir / "from/item/sub/file", "content");
        c.lock(dir.path());
        const auto before = snapshot(dir / "from");
        test::runInChild(test::dropPrivileges, [&] {
            // The rename is made to report another device, so the move has to copy and then
            // delete. It must end with the original complete and no copy at the destination, not
            // with the item in both places.
            FileOperationResult result = moverAcrossDevices().moveItem(dir / "from/item", dir / "to/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_THAT(result.message, HasSubstr(c.message));
            EXPECT_FALSE(exists(dir / "to/item"));
            // This comparison can run inside the child, because mode 0555 still lets it list the
            // folders and the file is readable.
            EXPECT_EQ(snapshot(dir / "from"), before);
        });
        ::chmod((dir / "from").c_str(), 0755);
        ::chmod((dir / "from/item/sub").c_str(), 0755);
    }
}

TEST(FileTransfer, AFileSystemThatCantRenameWithoutReplacingFailsTheMove) {
    // Where RENAME_NOREPLACE is unknown a plain rename would replace what is there; the item
    // must fail instead, with the destination free or taken alike.
    for (int error : {EINVAL, ENOSYS}) {
        // Two errors, each with the destination free and taken, make four rounds. EINVAL is what a
        // file system answers that doesn't know the flag, and ENOSYS what a kernel answers without
        // the call. The result has to be the same each time, so it can't depend on a look at the
        // destination beforehand.
        for (bool destinationTaken : {false, true}) {
            SCOPED_TRACE(std::to_string(error) + (destinationTaken ? " taken" : " free"));
            TempDir dir;
            writeFile(dir / "item", "mine");
            makeFolder(dir / "to");
            if (destinationTaken)
                writeFile(dir / "to/item", "theirs");
            const auto before = snapshot(dir.path());
            FileMover mover([error](int, const char*, int, const char*, unsigned flags) {
                // Checked on each call of the hook: a second attempt through it without the flag
                // would arrive as 0 and fail here, even though the hook itself never renames
                // anything.
                EXPECT_EQ(flags, unsigned(RENAME_NOREPLACE));
                errno = error;
                return -1;
            });
            FileOperationResult result = mover.moveItem(dir / "item", dir / "to/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(result.message, "Couldn't move it: Its file system can't move it without the risk of "
                                      "replacing an item at the destination.");
            // Covers the whole test folder, so it also shows a rename or a copy made by some way
            // other than the hook.
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    }
}

TEST(FileTransfer, MissingEndsFailWithAReadableReason) {
    // One folder serves all rounds, as each case must fail and change nothing. The single read of
    // the item at the end therefore speaks for every operation before it.
    TempDir dir;
    writeFile(dir / "item", "x");
    // The last case names a place under the item, yet the item is a file. Opening it as the
    // destination folder fails with ENOTDIR, and that is the reason expected, not that the
    // destination is inside the item.
    struct Case {
        const char* label;
        std::string source;
        std::string destination;
        const char* reason;
    } const cases[] = {
        {"no such item", dir / "gone", dir / "new", "No such file or directory."},
        {"no destination folder", dir / "item", dir / "no/such/new",
         "The destination folder can't be opened: No such file or directory."},
        {"destination folder is a file", dir / "item", dir / "item/new",
         "The destination folder can't be opened: Not a directory."},
    };
    for (const Operation& operation : operations()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation.label) + ": " + c.label);
            FileOperationResult result = operation.run(c.source, c.destination);
            EXPECT_FALSE(result.succeeded());
            EXPECT_THAT(result.message, HasSubstr(c.reason));
            EXPECT_TRUE(result.message.starts_with("Couldn't ")) << result.message;
        }
    }
    EXPECT_EQ(test::readFile(dir / "item"), "x");
}

TEST(FileTransfer, AMoveToAnotherDeviceCopiesVerifiesAndThenRemovesTheOriginal) {
    test::HangGuard guard(60);
    TempDir dir;
    const std::string name = "tree \xe9";
    makeMixedTree(dir / name, true);
    makeFolder(dir / "taken");
    writeFile(dir / "taken/x", "mine");
    // Made before the child is forked, which gets its own copy of it. The tree itself is on disk,
    // so what the child moves away is gone for the parent too.
    const auto before = snapshot(dir / name);
    test::runOnSecondDevice(dir.path(), [&](const test::SecondDevice& other) {
        struct stat here {
        }, there{};
        // Without two different device numbers the move would be a plain rename, and the
        // expectations below would pass without a byte copied.
        ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
        ASSERT_EQ(::stat(other.path.c_str(), &there), 0);
        ASSERT_NE(here.st_dev, there.st_dev);

        // No hooks here: the EXDEV comes from the kernel, so this covers the whole road from the
        // failed rename to the removal of the original.
        FileOperationResult result = FileMover().moveItem(dir / name, other.path + "/" + name);
        ASSERT_TRUE(result.succeeded()) << result.message;
        EXPECT_EQ(snapshot(other.path + "/" + name), before);
        EXPECT_FALSE(exists(dir / name));

        // A name taken over there: nothing replaced, nothing moved.
        makeFolder(other.path + "/taken");
        writeFile(other.path + "/taken/y", "theirs");
        result = FileMover().moveItem(dir / "taken", other.path + "/taken");
        EXPECT_FALSE(result.succeeded());
        // The taken name has to be noticed on the copy road as well, where no rename can refuse
        // it. The text is the same as for a move within one device.
        EXPECT_EQ(result.message, "Couldn't move it: An item with the same name is already there.");
        EXPECT_EQ(test::readFile(dir / "taken/x"), "mine");
        EXPECT_EQ(test::readFile(other.path + "/taken/y"), "theirs");
        EXPECT_FALSE(exists(other.path + "/taken/x"));
    });
}

TEST(FileTransfer, AMoveAcrossDevicesRefusesAnItemWithAVolumeMountedInside) {
    TempDir dir;
    test::runOnSecondDevice(dir.path(), [&](const test::SecondDevice& other) {
        // On the fallback device in /dev/shm the child has no mount namespace of its own, so it
        // can't mount anything inside the item. skipChild throws, and runInChild turns that into a
        // skip of the test.
        if (!other.isPrivateMount)
            test::skipChild("no mount namespace of our own to mount a volume inside the item");
        makeFolder(dir / "item");
        writeFile(dir / "item/file", "content");
        // mountTmpfs makes the folder for the mount point itself. The volume has another device
        // number than the item, which is the easier of the two cases to detect.
        ASSERT_EQ(test::mountTmpfs(dir / "item/mounted"), std::nullopt);
        writeFile(dir / "item/mounted/on-the-other-volume", "not part of the item");
        // A bind mount of a folder of the item's own file system shows the same device
        // number: only the mount flag tells it.
        makeFolder(dir / "outside");
        writeFile(dir / "outside/not-in-the-item", "elsewhere");
        makeFolder(dir / "item/bound");
        ASSERT_EQ(::mount((dir / "outside").c_str(), (dir / "item/bound").c_str(), nullptr, MS_BIND, nullptr),
                  0);
        // In the first round both mounts are in place and the message has to name "mounted". The
        // tmpfs is then unmounted, leaving an empty folder behind, so in the second round the bind
        // mount is the one thing that can stop the move.
        for (const char* inside : {"mounted", "bound"}) {
            SCOPED_TRACE(inside);
            if (std::string_view(inside) == "bound") {
                ASSERT_EQ(::umount((dir / "item/mounted").c_str()), 0);
            }
            // The snapshot goes into the mounted folders like into any other, so a file removed
            // through one of the mounts shows here as well.
            const auto before = snapshot(dir / "item");
            FileOperationResult result = FileMover().moveItem(dir / "item", other.path + "/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(result.message, "Couldn't move it: “" + std::string(inside) +
                                          "”: Another volume is mounted inside it.");
            EXPECT_FALSE(exists(other.path + "/item"));
            EXPECT_EQ(snapshot(dir / "item"), before);
        }
        // The bind mount shows this very folder. A removal that went through "bound" would have
        // emptied it, although it lies outside the item.
        EXPECT_EQ(test::readFile(dir / "outside/not-in-the-item"), "elsewhere");
    });
}

TEST(FileTransfer, AMoveAcrossDevicesRefusesAnItemThatIsWhereAVolumeIsMounted) {
    // Copying a mounted volume's content and emptying it would leave the mount point behind,
    // and for a bind mount empty the folder it shows, wherever that is.
    TempDir dir;
    test::runInChild(test::enterMountNamespace, [&] {
        makeFolder(dir / "to");
        makeFolder(dir / "volume");
        // The folder exists already, which mountTmpfs accepts; the tmpfs then covers it. So the
        // item to be moved is itself the root of a volume, while "view" below is the root of a
        // bind mount with the same device number as its surroundings.
        ASSERT_EQ(test::mountTmpfs(dir / "volume"), std::nullopt);
        writeFile(dir / "volume/on-the-volume", "volume data");
        makeFolder(dir / "shown");
        writeFile(dir / "shown/file", "shown elsewhere");
        makeFolder(dir / "view");
        if (::mount((dir / "shown").c_str(), (dir / "view").c_str(), nullptr, MS_BIND, nullptr) != 0)
            test::skipChild("no bind mount can be made here: " + std::string(strerror(errno)));
        for (const char* item : {"volume", "view"}) {
            SCOPED_TRACE(item);
            // Taken of the whole test folder, so it holds "shown" both directly and through
            // "view", as well as the empty "to". Nothing may change in any of them.
            const auto before = snapshot(dir.path());
            FileOperationResult result = moverAcrossDevices().moveItem(dir / item, dir / "to/item");
            EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
            EXPECT_EQ(result.message, "Couldn't move it: It is where a volume is mounted.");
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    });
}

TEST(FileTransfer, ATreeDeeperThanTheDescriptorsAtHandIsCopiedAsFarAsTheLimitAllows) {
    // Each folder on the way down holds a descriptor or two. A desktop session starts
    // programs with few (1024) though it allows many more: the copy takes what it is allowed.
    // Past the hard limit it fails for that reason, not for a descriptor never opened.
    auto makeDeepTree = [](const std::string& root) {
        // Makes 41 folders, one in the other, with a single file at the bottom. A copy that keeps
        // one descriptor open for each level comes close to 48 with the folders alone, and one
        // that keeps two goes far past it.
        std::string deepest = root;
        makeFolder(deepest);
        for (int level = 0; level < 40; ++level)
            makeFolder(deepest += "/d");
        writeFile(deepest + "/bottom", "bottom");
    };
    for (rlim_t hardLimit : {rlim_t(48), rlim_t(4096)}) {
        const bool fits = hardLimit > 48;
        // The soft limit is 48 in both rounds, and only the hard one differs. A process may raise
        // its soft limit up to the hard one without privileges, so 4096 leaves room for the copy
        // and 48 leaves none. The change is made in the child and ends with it; if it is refused,
        // the test is skipped.
        auto fewDescriptors = [hardLimit]() -> std::optional<std::string> {
            const rlimit limit{48, hardLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return "the descriptor limit can't be set";
            return std::nullopt;
        };
        for (const Operation& operation : operations()) {
            if (std::string_view(operation.label) == "move")
                continue; // a rename opens nothing inside
            SCOPED_TRACE(std::string(operation.label) + ", hard limit " + std::to_string(hardLimit));
            TempDir dir;
            makeDeepTree(dir / "item");
            const auto before = snapshot(dir / "item");
            test::runInChild(fewDescriptors, [&] {
                FileOperationResult result = operation.run(dir / "item", dir / "copy");
                if (fits) {
                    ASSERT_TRUE(result.succeeded()) << result.message;
                    // The snapshot itself needs few descriptors: it reads the names of a folder
                    // and closes it before it goes into the entries, so the limit can't make the
                    // comparison fail.
                    EXPECT_EQ(snapshot(dir / "copy"), before);
                    EXPECT_EQ(exists(dir / "item"), operation.keepsSource);
                } else {
                    EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
                    // The text for EMFILE has to come through from deep inside the tree. The
                    // folders already made at the destination, up to the point where the
                    // descriptors ran out, must be gone again.
                    EXPECT_THAT(result.message, HasSubstr("Too many open files."));
                    EXPECT_FALSE(exists(dir / "copy"));
                    EXPECT_EQ(snapshot(dir / "item"), before);
                }
            });
        }
    }
}

TEST(FileTransfer, AMoveToAFullDeviceLeavesTheOriginalAndNoPartialCopy) {
    TempDir dir;
    makeFolder(dir / "item");
    writeFile(dir / "item/small", "fits");
    // Four times the size of the volume, which is mounted with 1 MiB, while the small file fits.
    // So whichever is copied first, the copy starts and then runs out of space.
    writeFile(dir / "item/large", std::string(4 * 1024 * 1024, 'z'));
    const auto before = snapshot(dir / "item");
    test::runOnSecondDevice(
        dir.path(),
        [&](const test::SecondDevice& other) {
            // The size can be chosen for a tmpfs mounted by the child, but not for a shared
            // /dev/shm, where the item would simply fit.
            if (!other.isPrivateMount)
                test::skipChild("no mount namespace of our own for a small volume");
            for (const Operation& operation : operations()) {
                if (std::string_view(operation.label) == "move by copy")
                    continue; // the real move crosses the device itself here
                SCOPED_TRACE(operation.label);
                FileOperationResult result = operation.run(dir / "item", other.path + "/item");
                EXPECT_FALSE(result.succeeded());
                EXPECT_THAT(result.message, HasSubstr("No space left on device."));
                // Also what the next operation depends on: a partial copy left here would take up
                // the volume and the name, and the copy after the move would fail for another
                // reason.
                EXPECT_FALSE(exists(other.path + "/item"));
                EXPECT_EQ(snapshot(dir / "item"), before);
            }
        },
        "size=1m");
}

TEST(FileTransfer, AMoveAcrossDevicesRemovesOnlyWhatItCopiedAndLeavesWhatChangedMeanwhile) {
    // Between the copy and the removal of the original, someone works in the original.
    struct Case {
        const char* label;
        std::function<void(const std::string& item)> change;
        std::vector<std::string> left; // what stays at the source, from the item
        const char* message;
    };
    const Case cases[] = {
        {"a file added and another rewritten",
         [](const std::string& item) {
             // The two changes are of different kinds: one name the copy never saw, and one file
             // that was copied but is no longer the same. Both count, hence 2 items.
             writeFile(item + "/sub/added", "new");
             writeFile(item + "/notes.txt", "rewritten, and longer than before");
         },
         {"sub/added", "notes.txt"},
         "It was copied, but 2 items changed while it was moved and were left in place."},
        {"a file rewritten with its old size and time",
         [](const std::string& item) {
             // The new content has the same length and the modification time is put back, so size
             // and time say nothing. The write still moved the change time, which utimensat can't
             // set to a chosen value.
             struct stat old {};
             ASSERT_EQ(::lstat((item + "/sub/deeper/leaf").c_str(), &old), 0);
             writeFile(item + "/sub/deeper/leaf", "LEAF");
             test::setTime(item + "/sub/deeper/leaf", old.st_mtim.tv_sec, old.st_mtim.tv_nsec);
         },
         {"sub/deeper/leaf"},
         "It was copied, but 1 item changed while it was moved and was left in place."},
        {"a file replaced by another of the same name",
         [](const std::string& item) {
             // The bytes and the mode are the same as those of notes.txt, but the rename puts
             // another file under the name, with another inode and a new time. It was never
             // copied, so it must not be removed.
             writeFile(item + "/replacement", "some notes\n", 0640);
             ASSERT_EQ(::rename((item + "/replacement").c_str(), (item + "/notes.txt").c_str()), 0);
         },
         {"notes.txt"},
         "It was copied, but 1 item changed while it was moved and was left in place."},
        {"a folder added with files in it",
         [](const std::string& item) {
             // An added folder counts as one item however much it holds: three paths are expected
             // to stay, but the message speaks of 1 item.
             makeFolder(item + "/sub/deeper/new");
             writeFile(item + "/sub/deeper/new/a", "a");
             writeFile(item + "/sub/deeper/new/b", "b");
         },
         {"sub/deeper/new", "sub/deeper/new/a", "sub/deeper/new/b"},
         "It was copied, but 1 item changed while it was moved and was left in place."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        makeFolder(dir / "to");
        makeMixedTree(dir / "item", false);
        const auto before = snapshot(dir / "item");
        test::TreeSnapshot changed;
        // The hook runs when the copy is complete and before the first removal. It makes the
        // change and then takes the snapshot, in this order, so that the expected rest below is
        // worked out from the item as the removal finds it.
        FileMover mover = moverAcrossDevices([&] {
            c.change(dir / "item");
            changed = snapshot(dir / "item");
        });

        FileOperationResult result = mover.moveItem(dir / "item", dir / "to/item");
        EXPECT_EQ(result.outcome, FileOperationResult::Outcome::partlyDone);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(snapshot(dir / "to/item"), before) << "the copy is of the item as it was copied";
        // The source keeps what changed, the folders that hold it, and nothing else.
        std::map<std::string, std::string> expected;
        // Folder times are left out, because each removal moves the time of the folder it happens
        // in.
        for (const auto& [path, content] : test::contentOf(changed)) {
            // A path stays if it is one of those left, lies under one, is the item itself (the
            // empty path), or is a folder above one. With "sub/deeper/leaf" left, that keeps the
            // item, "sub", "sub/deeper" and the leaf, while "sub/big.bin" must be gone.
            const bool kept = std::any_of(c.left.begin(), c.left.end(), [&](const std::string& left) {
                return isAtOrUnder(path, left) || path.empty() || isAtOrUnder(left, path);
            });
            if (kept)
                expected[path] = content;
        }
        EXPECT_EQ(test::contentOf(snapshot(dir / "item")), expected);
    }
}

TEST(FileTransfer, AMoveAcrossDevicesOfAFileThatChangesBeforeItsRemovalKeepsBothVersions) {
    TempDir dir;
    makeFolder(dir / "to");
    writeFile(dir / "file", "first version");
    // The item is a single file here, with no folder around it to be kept. writeFile rewrites it
    // in place, so its name and inode stay the same while its size grows from 13 to 33 bytes.
    FileMover mover =
        moverAcrossDevices([&] { writeFile(dir / "file", "second version, written meanwhile"); });
    FileOperationResult result = mover.moveItem(dir / "file", dir / "to/file");
    EXPECT_EQ(result.outcome, FileOperationResult::Outcome::partlyDone);
    EXPECT_EQ(result.message, "It was copied, but 1 item changed while it was moved and was left in place.");
    EXPECT_EQ(test::readFile(dir / "to/file"), "first version");
    EXPECT_EQ(test::readFile(dir / "file"), "second version, written meanwhile");
}

TEST(FileTransfer, AMoveAcrossDevicesRefusesBeforeCopyingAnItemWithAnEntryThatCantBeRemoved) {
    struct Case {
        const char* label;
        const char* locked; // from the test folder
        int flag;
        const char* message;
    };
    // Immutable entries can't be changed or removed at all. An append-only folder still takes new
    // entries but lets none go, so it protects its content as well as itself. In the last case the
    // flag is on the folder around the item, and the message speaks of that folder because the
    // item itself carries no flag.
    const Case cases[] = {
        {"an immutable file deep inside", "from/item/sub/deeper/leaf", FS_IMMUTABLE_FL,
         "Couldn't move it: “sub/deeper/leaf”: It is marked immutable, so it can't be removed from its "
         "place."},
        {"an append-only file", "from/item/notes.txt", FS_APPEND_FL,
         "Couldn't move it: “notes.txt”: It is marked append-only, so it can't be removed from its place."},
        {"an append-only folder", "from/item/sub", FS_APPEND_FL,
         "Couldn't move it: “sub”: It is marked append-only, so it can't be removed from its place."},
        {"the item itself immutable", "from/item", FS_IMMUTABLE_FL,
         "Couldn't move it: It is marked immutable, so it can't be removed from its place."},
        {"the folder that holds it append-only", "from", FS_APPEND_FL,
         "Couldn't move it: It can't be removed from its folder, which is marked append-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        makeFolder(dir / "from");
        makeFolder(dir / "to");
        makeMixedTree(dir / "from/item", false);
        const auto before = snapshot(dir / "from");
        // Declared after the folder and therefore destroyed before it: the flag is cleared first,
        // and the folder can then be deleted. The other way round the fixture would stay on disk.
        test::InodeFlag lock(dir / c.locked, c.flag);
        if (!lock.isSet())
            GTEST_SKIP() << lock.whyNot;
        // Counts the progress reports to tell a refusal before the copy from a copy that was made
        // and cleaned up again. Both would leave the same files, but only the first gives no
        // report.
        int reports = 0;
        FileOperationControl control;
        control.progressed = [&](int64_t, int64_t) { ++reports; };

        FileOperationResult result =
            moverAcrossDevices().moveItem(dir / "from/item", dir / "to/item", control);
        EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(reports, 0) << "nothing is copied of an item that can't be removed";
        EXPECT_FALSE(exists(dir / "to/item"));
        EXPECT_EQ(snapshot(dir / "from"), before);
    }
}

TEST(FileTransfer, AMoveAcrossDevicesWhoseRemovalStillFailsSaysWhatIsNowInBothPlaces) {
    TempDir dir;
    makeFolder(dir / "to");
    makeMixedTree(dir / "item", false);
    const auto before = snapshot(dir / "item");
    // A lock on an entry changes it; locks on the folders make the entries fail as they are.
    std::vector<std::unique_ptr<test::InodeFlag>> locks;
    // The flags are set after the copy, too late for the check that refuses a locked item before
    // anything is copied. So the removal itself meets entries it can't take away.
    FileMover mover = moverAcrossDevices([&] {
        locks.push_back(std::make_unique<test::InodeFlag>(dir / "item/sub/deeper", FS_APPEND_FL));
        locks.push_back(std::make_unique<test::InodeFlag>(dir / "item/empty-folder", FS_IMMUTABLE_FL));
    });
    FileOperationResult result = mover.moveItem(dir / "item", dir / "to/item");
    // Looked at after the move, since the locks are made while it runs. Where a flag could not be
    // set the removal went through, and the expectations below wouldn't apply.
    for (const auto& lock : locks) {
        if (!lock->isSet())
            GTEST_SKIP() << lock->whyNot;
    }
    EXPECT_EQ(result.outcome, FileOperationResult::Outcome::partlyDone);
    EXPECT_EQ(
        result.message,
        "It was copied, but 2 items could not be removed from the original and are now in both places.");
    EXPECT_EQ(snapshot(dir / "to/item"), before);
    // Five entries stay though the message counts 2 items. The append-only folder keeps its leaf
    // and the immutable one keeps itself; "sub" and the item stay because something is still in
    // them, and that adds nothing to the count.
    const std::map<std::string, std::string> left = {
        {"", "<folder>"},           {"empty-folder", "<folder>"}, {"sub", "<folder>"},
        {"sub/deeper", "<folder>"}, {"sub/deeper/leaf", "leaf"},
    };
    EXPECT_EQ(test::contentOf(snapshot(dir / "item")), left);
}

TEST(FileTransfer, ACopyOrMoveNeverFollowsARouteBackIntoTheItem) {
    // A bind mount shows a folder of the item a second time elsewhere: a path comparison
    // can't see that the destination lies inside the item.
    test::HangGuard guard(60);
    TempDir dir;
    test::runInChild(test::enterMountNamespace, [&] {
        struct Case {
            const char* label;
            const char* bound;       // a folder bound at "mounted", from the test folder
            const char* destination; // from the test folder
            const char* moveMessage; // a move takes no item with a volume inside
        };
        // In the first case "mounted/item" is really item/sub/item, and in the second item/item.
        // In the third the destination is outside, but the item shows it through
        // "view-of-outside", so a copy that went in there would meet its own growing result.
        const Case cases[] = {
            {"a folder inside it bound elsewhere", "item/sub", "mounted/item",
             "The destination is inside it."},
            {"the item itself bound elsewhere", "item", "mounted/item", "The destination is inside it."},
            {"a bound folder inside it that shows the destination", nullptr, "outside/item",
             "“view-of-outside”: Another volume is mounted inside it."},
        };
        int round = 0;
        for (const Operation& operation : operations()) {
            for (const Case& c : cases) {
                // On one mount a rename takes the folder, mount and all, and copies nothing.
                if (!c.bound && std::string_view(operation.label) == "move")
                    continue;
                SCOPED_TRACE(std::string(operation.label) + ": " + c.label);
                // All rounds share one child and one test folder, so each gets a numbered folder
                // of its own with a fresh item.
                const std::string base = dir / std::to_string(++round);
                auto at = [&](const std::string& relative) { return base + "/" + relative; };
                makeFolder(base);
                makeFolder(at("item"));
                makeFolder(at("item/sub"));
                writeFile(at("item/sub/file"), "content");
                makeFolder(at("mounted"));
                makeFolder(at("outside"));
                makeFolder(at("item/view-of-outside"));
                // Without a bound folder in the case the roles are turned around: "outside" is
                // shown inside the item, where otherwise a part of the item is shown at "mounted".
                const std::string bound = at(c.bound ? c.bound : "outside");
                const std::string mountPoint = at(c.bound ? "mounted" : "item/view-of-outside");
                if (::mount(bound.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    test::skipChild("no bind mount can be made here: " + std::string(strerror(errno)));
                const auto before = snapshot(at("item"));

                FileOperationResult result = operation.run(at("item"), at(c.destination));
                EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
                // A copy may take an item with a mount inside, so in the third case it is stopped
                // by the destination and not by the mount. A move is refused for the mount itself,
                // which is why it has a message of its own.
                EXPECT_THAT(result.message, HasSubstr(operation.keepsSource ? "The destination is inside it."
                                                                            : c.moveMessage));
                EXPECT_LT(result.message.size(), 300u);
                EXPECT_EQ(snapshot(at("item")), before);
                EXPECT_FALSE(exists(at(c.destination)));
                // Unmounted after the checks, so that the next round starts without this mount. An
                // early return by an assertion does no harm, since the mounts go with the child's
                // namespace.
                ASSERT_EQ(::umount(mountPoint.c_str()), 0);
            }
        }
    });
}

// An item with one file under three names, a file with a second name outside the item, a
// large file with little data in it, and one that ends in a hole.
void makeLinkedAndSparseTree(const std::string& root, const std::string& outside) {
    makeFolder(root);
    makeFolder(root + "/sub");
    makeFolder(root + "/sub/deeper");
    writeFile(root + "/a", "one file, three names");
    ASSERT_EQ(::link((root + "/a").c_str(), (root + "/sub/b").c_str()), 0);
    ASSERT_EQ(::link((root + "/a").c_str(), (root + "/sub/deeper/c").c_str()), 0);
    // The file is made outside the item and linked into it, so its link count is 2 while the item
    // holds only one of the names.
    writeFile(outside, "one name inside, one outside");
    ASSERT_EQ(::link(outside.c_str(), (root + "/sub/half").c_str()), 0);
    auto sparse = [](const std::string& path, off_t size, std::vector<off_t> dataAt, size_t dataSize) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        for (off_t at : dataAt) {
            // The letter depends on the offset: the three runs of "sparse" are filled with "a",
            // "o" and "e". A run copied to the wrong place therefore doesn't look like the one
            // that belongs there.
            const std::string data(dataSize, char('a' + at % 26));
            ASSERT_EQ(::pwrite(fd, data.data(), data.size(), at), ssize_t(data.size()));
        }
        // Sets the full size without writing. Where the last data ends before it, the rest becomes
        // a hole, and where data already reaches the end, nothing changes.
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::close(fd), 0);
    };
    constexpr off_t kMiB = 1 << 20;
    // Three runs of 44 KiB, 132 KiB of data in 32 MiB. The last run starts 44 KiB before the end
    // and so finishes the file, unlike the file below, which has 4 KiB at 1 MiB and nothing after
    // it. There a copy that writes just the data would come out too short.
    sparse(root + "/sparse", 32 * kMiB, {0, 16 * kMiB, 32 * kMiB - 44 * 1024}, 44 * 1024);
    sparse(root + "/sub/ends-in-a-hole", 8 * kMiB, {kMiB}, 4096);
}

TEST(FileTransfer, HardLinksAndHolesInsideTheItemStayWhatTheyAre) {
    test::HangGuard guard(60);
    TempDir dir;
    auto allocated = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // st_blocks counts units of 512 bytes, whatever the block size of the file system is.
        return int64_t(st.st_blocks) * 512;
    };
    auto inodeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return std::pair(st.st_ino, st.st_nlink);
    };
    auto check = [&](const std::string& copy, const test::TreeSnapshot& before, int64_t sparseAllocated) {
        EXPECT_EQ(snapshot(copy), before);
        // The names must share one inode with a count of exactly 3. A count of 1 would mean
        // separate copies, and a higher one that the copy is still linked to the original.
        const auto [inode, links] = inodeOf(copy + "/a");
        EXPECT_EQ(links, 3u);
        EXPECT_EQ(inodeOf(copy + "/sub/b"), std::pair(inode, links));
        EXPECT_EQ(inodeOf(copy + "/sub/deeper/c"), std::pair(inode, links));
        // The other name is outside the item and isn't copied, so the copy has one name. Equal
        // content wouldn't show this: a link to the original would hold the same bytes.
        EXPECT_EQ(inodeOf(copy + "/sub/half").second, 1u);
        // The data and a little for the file system's own bookkeeping, not 32 MiB.
        EXPECT_LE(allocated(copy + "/sparse"), sparseAllocated + 64 * 1024);
        EXPECT_LE(allocated(copy + "/sub/ends-in-a-hole"), 64 * 1024);
    };
    for (const Operation& operation : operations()) {
        if (std::string_view(operation.label) == "move")
            continue; // a rename keeps everything; the copies are what is checked
        SCOPED_TRACE(operation.label);
        makeFolder(dir / operation.label);
        const std::string base = dir / operation.label;
        makeLinkedAndSparseTree(base + "/item", base + "/outside");
        makeFolder(base + "/to");
        const auto before = snapshot(base + "/item");
        const int64_t sparseAllocated = allocated(base + "/item/sparse");
        // A condition for the test to mean anything: 132 KiB of data is far below 1 MiB, but on a
        // file system without holes the original would take up all 32 MiB and any copy would pass.
        ASSERT_LT(sparseAllocated, 1 << 20) << "this file system keeps no holes";

        FileOperationResult result = operation.run(base + "/item", base + "/to/item");
        ASSERT_TRUE(result.succeeded()) << result.message;
        check(base + "/to/item", before, sparseAllocated);
        EXPECT_EQ(exists(base + "/item"), operation.keepsSource);
        // A move removes "half" from the item, but that takes away just one of the two names. The
        // file must live on under the other, with its content.
        EXPECT_EQ(test::readFile(base + "/outside"), "one name inside, one outside");
    }
    // And to another file system, where the kernel can't copy ranges itself.
    test::runOnSecondDevice(dir.path(), [&](const test::SecondDevice& other) {
        makeFolder(dir / "across");
        makeLinkedAndSparseTree(dir / "across/item", dir / "across/outside");
        const auto before = snapshot(dir / "across/item");
        const int64_t sparseAllocated = allocated(dir / "across/item/sparse");
        // The same checks on the copy loop that works without the kernel's help between file
        // systems; links and holes have to be made anew on the other device.
        FileOperationResult result = FileMover().moveItem(dir / "across/item", other.path + "/item");
        ASSERT_TRUE(result.succeeded()) << result.message;
        check(other.path + "/item", before, sparseAllocated);
        EXPECT_FALSE(exists(dir / "across/item"));
    });
}

TEST(FileTransfer, ACopyIsOfTheFileAsItWasAtOneMomentOrFails) {
    // Someone writes to the file while its first part is copied: a copy of the first part of
    // one version and the rest of another was never the file.
    struct Case {
        const char* label;
        std::function<void(const std::string& file)> change;
        int changes;       // how many of the kernel's copies change it
        const char* after; // what the copy must hold; none: the copy fails
    };
    const std::string large(3 << 20, 'o');
    // The first two changes happen once, so a second attempt can succeed and must give the new
    // state: 3 MiB of "n", or the first 10 bytes. The other two go on for so many calls that no
    // attempt sees the file at rest, and the copy has to give up.
    const Case cases[] = {
        {"rewritten in place", [](const std::string& f) { test::writeFile(f, std::string(3 << 20, 'n')); }, 1,
         "n"},
        {"cut short", [](const std::string& f) { ASSERT_EQ(::truncate(f.c_str(), 10), 0); }, 1, "o"},
        {"written to all the time",
         [](const std::string& f) {
             const int fd = ::open(f.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(::pwrite(fd, "w", 1, 0), 1);
             ::close(fd);
         },
         1000, nullptr},
        {"growing all the time",
         [](const std::string& f) {
             // Each call adds 4 bytes at the end, so a loop that copies until there is nothing
             // more to read would always find more.
             const int fd = ::open(f.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_EQ(::write(fd, "more", 4), 4);
             ::close(fd);
         },
         std::numeric_limits<int>::max(), nullptr},
    };
    // A copy that chases a growing file would never end.
    test::HangGuard guard(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir / "file", large);
        int calls = 0;
        // Each call is held to 1 MiB, so the 3 MiB file takes at least three. The change comes
        // after a real copy of a part, which leaves the first part old and the rest new unless the
        // copier notices.
        FileCopier copier([&](int in, off_t* inOffset, int out, off_t* outOffset, size_t length) -> ssize_t {
            const ssize_t n =
                ::copy_file_range(in, inOffset, out, outOffset, std::min<size_t>(length, 1 << 20), 0);
            if (calls++ < c.changes)
                c.change(dir / "file");
            return n;
        });
        FileOperationResult result = copier.copyItem(dir / "file", dir / "copy");
        if (!c.after) {
            EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
            EXPECT_EQ(result.message, "Couldn't copy it: It changed while it was being copied.");
            EXPECT_FALSE(exists(dir / "copy"));
            continue;
        }
        ASSERT_TRUE(result.succeeded()) << result.message;
        const std::optional<std::string> copy = test::readFile(dir / "copy");
        // Compared with the file as it is now, after the change, so the copy must be entirely of
        // the later version. EXPECT_TRUE is used instead of EXPECT_EQ so that a failure doesn't
        // print megabytes.
        EXPECT_TRUE(copy == test::readFile(dir / "file"))
            << "the copy holds " << copy.value_or("").size() << " bytes, starting with \""
            << copy.value_or("").substr(0, 4) << "\"";
    }
}

TEST(FileTransfer, AMoveReadsAFileChangedInThisClockTickOnlyOnceTheTickIsOver) {
    // Many kernels stamp a change with the clock's coarse tick: a second write in the tick of
    // the first leaves the file's times as they were, and the removal of the original would
    // take it for the file that was copied. A file is read for a move only once a later
    // write can't have its times.
    TempDir dir;
    makeFolder(dir / "to");
    // Repeated, because a single write could fall just before the end of a tick, and the read
    // after it would then be late enough by chance.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "file" + std::to_string(round);
        writeFile(dir / name, "just written");
        struct stat written {};
        ASSERT_EQ(::lstat((dir / name).c_str(), &written), 0);
        struct timespec readAt {};
        // Notes the time at which the content is copied, on the coarse clock the kernel takes its
        // stamps from. A finer clock would run ahead of those stamps and seem later within the
        // same tick.
        FileCopier copier([&](int in, off_t* inOffset, int out, off_t* outOffset, size_t length) {
            ::clock_gettime(CLOCK_REALTIME_COARSE, &readAt);
            return ::copy_file_range(in, inOffset, out, outOffset, length, 0);
        });
        CopyRecord record;
        const FileOperationControl control;
        // copy() is called directly here, with a record as a move needs it and with open folders
        // instead of paths. The job takes the record by address, so the record has to outlive the
        // call.
        const FileCopier::Job job{.control = control, .record = &record};
        const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int to = ::open((dir / "to").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(copier.copy(folder, name, to, name, job), std::nullopt);
        ::close(folder);
        ::close(to);
        // Strictly later, as an equal time would mean the same tick. The nanoseconds count only
        // when the seconds are equal: after a change at 100.900, a read at 101.100 is later
        // although 100 is less than 900.
        EXPECT_TRUE(readAt.tv_sec > written.st_ctim.tv_sec ||
                    (readAt.tv_sec == written.st_ctim.tv_sec && readAt.tv_nsec > written.st_ctim.tv_nsec))
            << "read at " << readAt.tv_sec << "." << readAt.tv_nsec << ", changed at "
            << written.st_ctim.tv_sec << "." << written.st_ctim.tv_nsec;
    }
}

TEST(FileTransfer, HolesStayHolesWhereTheFileSystemCantTellWhereTheyAre) {
    // A file system through FUSE without its own lseek (NTFS by ntfs-3g) says all of a file
    // is data, though it holds fewer blocks than its size, and it copies no ranges itself.
    TempDir dir;
    makeLinkedAndSparseTree(dir / "item", dir / "outside");
    const auto before = snapshot(dir / "item");
    FileCopier::Calls calls;
    // Refuses each copy by the kernel, so the data has to pass through the copier's own reads and
    // writes, the one place left where holes can be noticed.
    calls.rangeCopy = [](int, off_t*, int, off_t*, size_t) -> ssize_t {
        errno = EXDEV;
        return -1;
    };
    // Answers as if the file were one run of data from the offset asked for to its end: for the 32
    // MiB file, data at 0 and the next hole at 33554432. At or past the end it gives ENXIO like
    // the real call, so a loop over the data still ends.
    calls.seek = [](int fd, off_t offset, int whence) -> off_t {
        struct stat st {};
        if (whence != SEEK_DATA && whence != SEEK_HOLE)
            return ::lseek(fd, offset, whence);
        if (::fstat(fd, &st) != 0 || offset >= st.st_size) {
            errno = ENXIO;
            return -1;
        }
        return whence == SEEK_DATA ? offset : st.st_size;
    };
    FileOperationResult result = FileCopier(calls).copyItem(dir / "item", dir / "copy");
    ASSERT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(snapshot(dir / "copy"), before);
    for (const char* sparse : {"sparse", "sub/ends-in-a-hole"}) {
        SCOPED_TRACE(sparse);
        struct stat original {
        }, copy{};
        ASSERT_EQ(::lstat((dir / ("item/" + std::string(sparse))).c_str(), &original), 0);
        ASSERT_EQ(::lstat((dir / ("copy/" + std::string(sparse))).c_str(), &copy), 0);
        // With no help from seek, the copier has to leave the empty stretches out by itself. Equal
        // content doesn't prove that, since a hole and written zeros read the same; the allocated
        // size does, with 64 KiB allowed for bookkeeping.
        EXPECT_LE(int64_t(copy.st_blocks) * 512, int64_t(original.st_blocks) * 512 + 64 * 1024);
    }
}

TEST(FileTransfer, ACopyFallsBackToReadingWhereTheKernelCantCopyARange) {
    // copy_file_range can't cross file systems on some kernels, is missing on others, and
    // some file systems copy nothing and say so, or report no data at all.
    struct Case {
        const char* label;
        std::function<ssize_t(int, off_t*, int, off_t*, size_t)> rangeCopy;
        bool succeeds;
    };
    auto failingWith = [](int error) {
        return [error](int, off_t*, int, off_t*, size_t) -> ssize_t {
            errno = error;
            return -1;
        };
    };
    // The first four errors mean that the kernel can't do it this way, so reading and writing must
    // take over. A result of 0 normally means the end of the file; believed here, it would give
    // empty copies that still count as a success. EIO is about the data itself, so it has to be
    // reported and not tried another way.
    const Case cases[] = {
        {"another file system on an old kernel", failingWith(EXDEV), true},
        {"not for these files", failingWith(EINVAL), true},
        {"no such call", failingWith(ENOSYS), true},
        {"not supported by the file system", failingWith(EOPNOTSUPP), true},
        {"nothing copied", [](int, off_t*, int, off_t*, size_t) -> ssize_t { return 0; }, true},
        {"a failing disk", failingWith(EIO), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        makeFolder(dir / "to");
        makeMixedTree(dir / "item", false);
        const auto before = snapshot(dir / "item");
        FileOperationResult result = FileCopier(c.rangeCopy).copyItem(dir / "item", dir / "to/item");
        EXPECT_EQ(result.succeeded(), c.succeeds) << result.message;
        if (c.succeeds) {
            EXPECT_EQ(snapshot(dir / "to/item"), before);
        } else {
            // The reason given must be the disk's error, and the entries copied before it, such as
            // folders and links, must be gone with the rest.
            EXPECT_THAT(result.message, HasSubstr("Input/output error."));
            EXPECT_FALSE(exists(dir / "to/item"));
        }
    }
}

} // namespace
} // namespace qv
