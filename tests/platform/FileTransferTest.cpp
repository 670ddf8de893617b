#include "platform/FileCopier.h"
#include "platform/FileMover.h"

#include "FileFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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
// runs on the test's own folder.
FileMover moverAcrossDevices() {
    return FileMover([](int, const char*, int, const char*, unsigned) {
        errno = EXDEV;
        return -1;
    });
}

struct Operation {
    const char* label;
    std::function<FileOperationResult(const std::string&, const std::string&)> run;
    bool keepsSource;
};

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
    makeFolder(root, 0750);
    writeFile(root + "/notes.txt", "some notes\n", 0640);
    writeFile(root + "/empty", "", 0600);
    writeFile(root + "/script.sh", "#!/bin/sh\n", 0755);
    makeFolder(root + "/sub");
    writeFile(root + "/sub/big.bin", std::string(3 * 1024 * 1024 + 17, 'x'));
    makeFolder(root + "/sub/deeper");
    writeFile(root + "/sub/deeper/leaf", "leaf");
    if (withReadOnlyFolder) {
        makeFolder(root + "/readonly");
        writeFile(root + "/readonly/kept", "kept", 0444);
    }
    ASSERT_EQ(::symlink("../notes.txt", (root + "/sub/to-notes").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/hostname", (root + "/absolute-link").c_str()), 0);
    ASSERT_EQ(::symlink("no/such/target", (root + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0620), 0);
    makeFolder(root + "/empty-folder", 0700);
    long step = 0;
    for (const char* rel : {"/notes.txt", "/sub/to-notes", "/pipe", "/sub/deeper", "/sub"}) {
        test::setTime(root + rel, 1500000000 + step, 123456789 + step);
        ++step;
    }
    if (withReadOnlyFolder) {
        test::setTime(root + "/readonly", 1400000000, 5);
        ASSERT_EQ(::chmod((root + "/readonly").c_str(), 0555), 0);
    }
    test::setTime(root, 1300000000, 999999999);
}

TEST(FileTransfer, AnItemAlreadyAtTheDestinationIsNeverReplacedOrMergedInto) {
    struct Case {
        const char* label;
        std::function<void(const std::string&)> makeSource;
        std::function<void(const std::string&)> makeDestination;
    };
    auto file = [](std::string content) {
        return [content](const std::string& path) { writeFile(path, content); };
    };
    auto folderWith = [](std::string name) {
        return [name](const std::string& path) {
            makeFolder(path);
            if (!name.empty())
                writeFile(path + "/" + name, "inside " + name);
        };
    };
    auto link = [](std::string target) {
        return [target](const std::string& path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); };
    };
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
    const std::string name = "caf\xe9 \xff\xfe";
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.label);
        TempDir dir;
        makeFolder(dir / "to");
        makeFolder(dir / name);
        writeFile(dir / (name + "/\x80\x81.txt"), "latin-1 and stray bytes");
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
        const auto before = snapshot(dir / "tree");

        FileOperationResult result = operation.run(dir / "tree", dir / "to/tree");
        ASSERT_TRUE(result.succeeded()) << result.message;
        EXPECT_EQ(snapshot(dir / "to/tree"), before);
        EXPECT_EQ(exists(dir / "tree"), operation.keepsSource);
        if (canMakeDevices) {
            EXPECT_TRUE(S_ISCHR(snapshot(dir / "to/tree")["null"].mode));
        }

        // Items that are not folders, on their own.
        for (const char* single : {"pipe", "dangling", "notes.txt"}) {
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
        makeMixedTree(dir / "tree", false);
        makeFolder(dir / "tree/sub/deeper/locked-parent");
        writeFile(dir / "tree/sub/deeper/locked-parent/secret", "secret", 0000);
        const auto before = snapshot(dir / "tree");
        test::runInChild(test::dropPrivileges, [&] {
            FileOperationResult result = operation.run(dir / "tree", dir / "to/tree");
            EXPECT_FALSE(result.succeeded());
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
            FileOperationResult result = moverAcrossDevices().moveItem(dir / "from/item", dir / "to/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_THAT(result.message, HasSubstr(c.message));
            EXPECT_FALSE(exists(dir / "to/item"));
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
        for (bool destinationTaken : {false, true}) {
            SCOPED_TRACE(std::to_string(error) + (destinationTaken ? " taken" : " free"));
            TempDir dir;
            writeFile(dir / "item", "mine");
            makeFolder(dir / "to");
            if (destinationTaken)
                writeFile(dir / "to/item", "theirs");
            const auto before = snapshot(dir.path());
            FileMover mover([error](int, const char*, int, const char*, unsigned flags) {
                EXPECT_EQ(flags, unsigned(RENAME_NOREPLACE));
                errno = error;
                return -1;
            });
            FileOperationResult result = mover.moveItem(dir / "item", dir / "to/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(result.message, "Couldn't move it: Its file system can't move it without the risk of "
                                      "replacing an item at the destination.");
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    }
}

TEST(FileTransfer, MissingEndsFailWithAReadableReason) {
    TempDir dir;
    writeFile(dir / "item", "x");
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
    const auto before = snapshot(dir / name);
    test::runOnSecondDevice(dir.path(), [&](const test::SecondDevice& other) {
        struct stat here {
        }, there{};
        ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
        ASSERT_EQ(::stat(other.path.c_str(), &there), 0);
        ASSERT_NE(here.st_dev, there.st_dev);

        FileOperationResult result = FileMover().moveItem(dir / name, other.path + "/" + name);
        ASSERT_TRUE(result.succeeded()) << result.message;
        EXPECT_EQ(snapshot(other.path + "/" + name), before);
        EXPECT_FALSE(exists(dir / name));

        // A name taken over there: nothing replaced, nothing moved.
        makeFolder(other.path + "/taken");
        writeFile(other.path + "/taken/y", "theirs");
        result = FileMover().moveItem(dir / "taken", other.path + "/taken");
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.message, "Couldn't move it: An item with the same name is already there.");
        EXPECT_EQ(test::readFile(dir / "taken/x"), "mine");
        EXPECT_EQ(test::readFile(other.path + "/taken/y"), "theirs");
        EXPECT_FALSE(exists(other.path + "/taken/x"));
    });
}

TEST(FileTransfer, AMoveAcrossDevicesRefusesAnItemWithAVolumeMountedInside) {
    TempDir dir;
    test::runOnSecondDevice(dir.path(), [&](const test::SecondDevice& other) {
        if (!other.isPrivateMount)
            test::skipChild("no mount namespace of our own to mount a volume inside the item");
        makeFolder(dir / "item");
        writeFile(dir / "item/file", "content");
        ASSERT_EQ(test::mountTmpfs(dir / "item/mounted"), std::nullopt);
        writeFile(dir / "item/mounted/on-the-other-volume", "not part of the item");
        // A bind mount of a folder of the item's own file system shows the same device
        // number: only the mount flag tells it.
        makeFolder(dir / "outside");
        writeFile(dir / "outside/not-in-the-item", "elsewhere");
        makeFolder(dir / "item/bound");
        ASSERT_EQ(::mount((dir / "outside").c_str(), (dir / "item/bound").c_str(), nullptr, MS_BIND, nullptr),
                  0);
        for (const char* inside : {"mounted", "bound"}) {
            SCOPED_TRACE(inside);
            if (std::string_view(inside) == "bound") {
                ASSERT_EQ(::umount((dir / "item/mounted").c_str()), 0);
            }
            const auto before = snapshot(dir / "item");
            FileOperationResult result = FileMover().moveItem(dir / "item", other.path + "/item");
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(result.message, "Couldn't move it: “" + std::string(inside) +
                                          "”: Another volume is mounted inside it.");
            EXPECT_FALSE(exists(other.path + "/item"));
            EXPECT_EQ(snapshot(dir / "item"), before);
        }
        EXPECT_EQ(test::readFile(dir / "outside/not-in-the-item"), "elsewhere");
    });
}

TEST(FileTransfer, AMoveToAFullDeviceLeavesTheOriginalAndNoPartialCopy) {
    TempDir dir;
    makeFolder(dir / "item");
    writeFile(dir / "item/small", "fits");
    writeFile(dir / "item/large", std::string(4 * 1024 * 1024, 'z'));
    const auto before = snapshot(dir / "item");
    test::runOnSecondDevice(
        dir.path(),
        [&](const test::SecondDevice& other) {
            if (!other.isPrivateMount)
                test::skipChild("no mount namespace of our own for a small volume");
            for (const Operation& operation : operations()) {
                if (std::string_view(operation.label) == "move by copy")
                    continue; // the real move crosses the device itself here
                SCOPED_TRACE(operation.label);
                FileOperationResult result = operation.run(dir / "item", other.path + "/item");
                EXPECT_FALSE(result.succeeded());
                EXPECT_THAT(result.message, HasSubstr("No space left on device."));
                EXPECT_FALSE(exists(other.path + "/item"));
                EXPECT_EQ(snapshot(dir / "item"), before);
            }
        },
        "size=1m");
}

} // namespace
} // namespace qv
