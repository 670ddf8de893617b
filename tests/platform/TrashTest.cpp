/*
 * Tests Trash on real files: an item is renamed into files/ of a trash folder, and info/ gets a
 * .trashinfo file that tells its original path and when it went. The TrashTest fixture hands out
 * Trash objects whose home trash and mount point are folders in its own TempDir, so volumes can be
 * played without mounting; a real mount point and a second device appear only where they are the
 * subject. Refused and failed moves are checked by their message and by what is still on disk
 * afterwards.
 */
#include "platform/Trash.h"

#include "FileFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sys/mount.h>

namespace qv {
namespace {

using test::exists;
using test::makeFolder;
using test::snapshot;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;

// The test's own reading of a Path key, written apart from the encoder.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the %; a % without them is kept as it is. The casts
        // matter because isxdigit is undefined for the negative values that bytes from 0x80 up
        // have where char is signed.
        if (text[i] == '%' && i + 2 < text.size() + 0 &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            // With the loop's own step this skips all three characters: in "caf%E9" i goes from 3
            // to 5 and then to 6, the end, and the byte 0xE9 has been added.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

struct TrashInfo {
    std::string header;
    std::string path; // decoded
    std::string rawPath;
    std::string deletionDate;
    int lines = 0;
};

// A file for which readFile has no value counts as empty text and gives a TrashInfo with empty
// fields and no lines; the search in the last test depends on that. The first line is taken as the
// header whatever it says.
TrashInfo readInfo(const std::string& file) {
    TrashInfo info;
    std::string text = test::readFile(file).value_or("");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        ++info.lines;
        if (info.lines == 1)
            info.header = line;
        else if (line.starts_with("Path="))
            info.rawPath = line.substr(5), info.path = percentDecoded(info.rawPath);
        else if (line.starts_with("DeletionDate="))
            info.deletionDate = line.substr(13);
    }
    return info;
}

// The trash for a test: a home trash in the test's folder and, for items elsewhere, the
// test's "volume" folder as their mount point.
class TrashTest : public ::testing::Test {
protected:
    std::string home() const { return dir / "data/Trash"; }
    std::string volume() const { return dir / "volume"; }
    // With `withHome` false there is no home trash to use, so items go to the volume's.
    // topDirectoryOf ignores its arguments and captures `this`, so a Trash made here must not
    // outlive the fixture. `user` can be another number than the process's own, to test ownership.
    Trash trash(bool withHome = true, uid_t user = ::geteuid()) const {
        return Trash({.homeTrash = withHome ? home() : "",
                      .topDirectoryOf = [this](const std::string&, dev_t) { return volume(); }},
                     user);
    }

    TempDir dir;
};

TEST_F(TrashTest, TheInfoFileTellsWhereAndWhenAndTheItemComesBackByItsPath) {
    struct Case {
        const char* label;
        std::string name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"file", "report.txt", [](const std::string& p) { writeFile(p, "quarterly"); }},
        {"folder", "Photos 2020",
         [](const std::string& p) {
             makeFolder(p);
             writeFile(p + "/a.jpg", "jpeg");
         }},
        {"bytes that are not UTF-8", "caf\xe9 100%\xff",
         [](const std::string& p) { writeFile(p, "latin-1"); }},
        {"link", "link", [](const std::string& p) { ASSERT_EQ(::symlink("elsewhere", p.c_str()), 0); }},
    };
    makeFolder(dir / "docs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string original = dir / ("docs/" + c.name);
        c.make(original);
        const auto before = snapshot(original);
        // `earliest` and `latest` bracket the call; the date in the info file has to fall between
        // them, with one second of slack at the start.
        const std::time_t earliest = std::time(nullptr);

        FileOperationResult result = trash().moveToTrash(original);
        ASSERT_TRUE(result.succeeded()) << result.message;
        const std::time_t latest = std::time(nullptr);
        EXPECT_FALSE(exists(original));
        EXPECT_EQ(snapshot(home() + "/files/" + c.name), before);

        TrashInfo info = readInfo(home() + "/info/" + c.name + ".trashinfo");
        EXPECT_EQ(info.header, "[Trash Info]");
        EXPECT_EQ(info.lines, 3);
        EXPECT_EQ(info.path, original);
        EXPECT_EQ(info.rawPath.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()/%"),
                  std::string::npos)
            << info.rawPath;
        // Local time, to the second, without a zone.
        ASSERT_TRUE(std::regex_match(info.deletionDate, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
            << info.deletionDate;
        std::tm parsed{};
        ASSERT_NE(::strptime(info.deletionDate.c_str(), "%Y-%m-%dT%H:%M:%S", &parsed), nullptr);
        // -1 lets mktime work out whether daylight saving applies; the 0 from the initialisation
        // would shift the result by an hour in summer time.
        parsed.tm_isdst = -1;
        const std::time_t when = std::mktime(&parsed);
        EXPECT_GE(when, earliest - 1);
        EXPECT_LE(when, latest);

        // What a file manager does to put it back.
        ASSERT_EQ(::rename((home() + "/files/" + c.name).c_str(), info.path.c_str()), 0);
        EXPECT_EQ(snapshot(original), before);
    }
}

// The encoding works on bytes, not characters: é in UTF-8 is two bytes and gives %C3%A9, the lone
// byte 0xE9 gives %E9, and a space, 0x20, gives %20. Hex digits are upper case. Slashes stay, as
// do letters, digits and -_.!~*'(), and a relative path stays relative.
TEST(TrashPath, IsPercentEncodedFromTheRawBytes) {
    struct Case {
        // A std::string so that it can hold a zero byte; that case passes its length, 4 + 1 + 4 =
        // 9, because the string would otherwise end at the zero.
        std::string path;
        std::string encoded;
    } const cases[] = {
        {"/home/ann/plain-name_1.txt", "/home/ann/plain-name_1.txt"},
        {"/a b/c%d", "/a%20b/c%25d"},
        {"/caf\xc3\xa9", "/caf%C3%A9"},
        {"/caf\xe9\xff\x01", "/caf%E9%FF%01"},
        {"/keep/!~*'().", "/keep/!~*'()."},
        {"/reserved/?#[]@&=+$,;:", "/reserved/%3F%23%5B%5D%40%26%3D%2B%24%2C%3B%3A"},
        {std::string("/nul\0byte", 9), "/nul%00byte"},
        {"relative/to/top", "relative/to/top"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trash::encodePath(c.path), c.encoded) << c.path;
}

TEST_F(TrashTest, ANameTakenInTheTrashGetsANumberAndNothingThereIsReplaced) {
    makeFolder(dir / "a");
    makeFolder(dir / "b");
    makeFolder(dir / "c");
    writeFile(dir / "a/same", "first");
    writeFile(dir / "b/same", "second");
    makeFolder(dir / "c/same");
    writeFile(dir / "c/same/inside", "third");
    // trash() makes a new object for each call, so taken names must be found on disk, not
    // remembered. a/same keeps its name and b/same becomes same.2.
    for (const char* folder : {"a", "b"}) {
        FileOperationResult result = trash().moveToTrash(dir / (std::string(folder) + "/same"));
        ASSERT_TRUE(result.succeeded()) << result.message;
    }
    // Left in files/ by an interrupted trash, without its info file: that name is taken too.
    makeFolder(home() + "/files/same.3");
    // `same` and `same.2` are taken in both folders, and same.3 in files/ alone, so this one must
    // end up as same.4.
    ASSERT_TRUE(trash().moveToTrash(dir / "c/same").succeeded());

    EXPECT_EQ(test::readFile(home() + "/files/same"), "first");
    EXPECT_EQ(test::readFile(home() + "/files/same.2"), "second");
    EXPECT_EQ(test::readFile(home() + "/files/same.4/inside"), "third");
    EXPECT_EQ(readInfo(home() + "/info/same.trashinfo").path, dir / "a/same");
    EXPECT_EQ(readInfo(home() + "/info/same.2.trashinfo").path, dir / "b/same");
    EXPECT_EQ(readInfo(home() + "/info/same.4.trashinfo").path, dir / "c/same");
    // If an info file was begun for same.3 before the folder was noticed, it has to be gone again.
    EXPECT_FALSE(exists(home() + "/info/same.3.trashinfo"));
    EXPECT_TRUE(exists(home() + "/files/same.3"));
}

TEST_F(TrashTest, ALongNameIsShortenedInTheTrashAndKeptWholeInItsPath) {
    // 250 bytes of two-byte characters: "name.trashinfo" must fit in 255 bytes, and the cut
    // must not split a character.
    std::string name;
    while (name.size() < 250)
        name += "\xc3\xa9";
    writeFile(dir / name, "long");
    ASSERT_TRUE(trash().moveToTrash(dir / name).succeeded());
    // The comma writes the file again before its path is passed on, as the first one is already in
    // the trash.
    ASSERT_TRUE(trash().moveToTrash((writeFile(dir / name, "again"), dir / name)).succeeded());

    // ".trashinfo" takes 10 of the 255 bytes, which leaves 245; a cut there would split a
    // character, so 244 remain. With ".2" added 243 are left, and the cut falls back to 242.
    const std::string kept = name.substr(0, 244);
    EXPECT_EQ(test::readFile(home() + "/files/" + kept), "long");
    EXPECT_EQ(readInfo(home() + "/info/" + kept + ".trashinfo").path, dir / name);
    EXPECT_EQ(test::readFile(home() + "/files/" + name.substr(0, 242) + ".2"), "again");
    EXPECT_EQ(readInfo(home() + "/info/" + name.substr(0, 242) + ".2.trashinfo").path, dir / name);
}

TEST_F(TrashTest, AVolumeTrashIsTheAdministratorsStickyFolderOrElseOneOfOurOwn) {
    // The two places on a volume, for user 1000: .Trash/1000 in a folder shared by all users, or
    // .Trash-1000 at the top. The shared one is preferred when it qualifies.
    const uid_t user = ::geteuid();
    const std::string shared = ".Trash/" + std::to_string(user);
    const std::string own = ".Trash-" + std::to_string(user);
    struct Case {
        const char* label;
        std::function<void(const std::string&)> prepare;
        std::string folder; // from the volume; empty when no trash may be used
        const char* failure;
        uid_t user;
    };
    auto sticky = [](const std::string& top) { makeFolder(top + "/.Trash", 01777); };
    // A flawed shared .Trash, one without the sticky bit, a link, a file, or holding a link in our
    // place, is no failure: the choice falls back to our own folder. A flaw in our own folder has
    // no fallback, so the call then gives no folder and a reason.
    const Case cases[] = {
        {"a sticky .Trash", sticky, shared, "", user},
        {"a sticky .Trash with our folder in it",
         [&](const std::string& top) {
             sticky(top);
             makeFolder(top + "/" + shared, 0700);
         },
         shared, "", user},
        {"a .Trash without the sticky bit", [](const std::string& top) { makeFolder(top + "/.Trash", 0777); },
         own, "", user},
        {"a .Trash that is a link to a sticky folder",
         [&](const std::string& top) {
             makeFolder(top + "/elsewhere", 01777);
             ASSERT_EQ(::symlink("elsewhere", (top + "/.Trash").c_str()), 0);
         },
         own, "", user},
        {"a .Trash that is a file", [](const std::string& top) { writeFile(top + "/.Trash", ""); }, own, "",
         user},
        {"a sticky .Trash where our folder is a link",
         [&](const std::string& top) {
             sticky(top);
             makeFolder(top + "/target", 0700);
             // The link is resolved from inside .Trash, so ../target is the folder at the top.
             // That folder has the right mode and owner, and just being reached through a link
             // rules it out.
             ASSERT_EQ(::symlink("../target", (top + "/" + shared).c_str()), 0);
         },
         own, "", user},
        {"nothing yet", [](const std::string&) {}, own, "", user},
        {"our own folder already there", [&](const std::string& top) { makeFolder(top + "/" + own, 0700); },
         own, "", user},
        {"our own folder is a link",
         [&](const std::string& top) {
             makeFolder(top + "/target", 0700);
             ASSERT_EQ(::symlink("target", (top + "/" + own).c_str()), 0);
         },
         "", "isn't a folder", user},
        {"our own folder is a file", [&](const std::string& top) { writeFile(top + "/" + own, ""); }, "",
         "isn't a folder", user},
        // Another user's number: the folders made by this process belong to the wrong user.
        {"a folder of that name belonging to another user",
         [&](const std::string& top) { makeFolder(top + "/.Trash-" + std::to_string(user + 1), 0700); }, "",
         "belongs to another user", user + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir top;
        c.prepare(top.path());
        // Asks only for the choice; no item is moved. The folder is made if it wasn't there, as
        // the lstat below requires.
        Trash::VolumeTrash chosen = trash(true, c.user).volumeTrashFolder(top.path());
        if (c.folder.empty()) {
            EXPECT_EQ(chosen.folder, "");
            EXPECT_THAT(chosen.failure, HasSubstr(c.failure));
            continue;
        }
        EXPECT_EQ(chosen.failure, "");
        EXPECT_EQ(chosen.folder, top / c.folder);
        struct stat st {};
        ASSERT_EQ(::lstat((top / c.folder).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, c.user);
    }
}

// The volume here is a plain folder: topDirectoryOf names it as the mount point, though it shares
// a device with the rest.
TEST_F(TrashTest, AnItemOnAnotherVolumeGoesToThatVolumesTrashWithAPathFromItsTop) {
    makeFolder(volume());
    makeFolder(volume() + "/sub");
    const std::string name = "\xe9t\xe9 2019";
    writeFile(volume() + "/sub/" + name, "summer");

    // No home trash on that device: the volume's own trash.
    FileOperationResult result = trash(false).moveToTrash(volume() + "/sub/" + name);
    ASSERT_TRUE(result.succeeded()) << result.message;
    const std::string own = volume() + "/.Trash-" + std::to_string(::geteuid());
    EXPECT_EQ(test::readFile(own + "/files/" + name), "summer");
    TrashInfo info = readInfo(own + "/info/" + name + ".trashinfo");
    // The path starts below the volume's top, without a slash, so it still holds when the volume
    // is mounted elsewhere. Byte by byte: E9 is escaped, t stays, E9 and the space are escaped,
    // 2019 stays.
    EXPECT_EQ(info.rawPath, "sub/%E9t%E9%202019");
    EXPECT_EQ(info.path, "sub/" + name);
    ASSERT_EQ(::rename((own + "/files/" + name).c_str(), (volume() + "/" + info.path).c_str()), 0);
    EXPECT_EQ(test::readFile(volume() + "/sub/" + name), "summer");
}

TEST_F(TrashTest, AnItemNoTrashCanTakeFailsAndStaysWhereItIs) {
    makeFolder(volume());
    writeFile(volume() + "/item", "keep me");
    makeFolder(dir / "target", 0700);
    ASSERT_EQ(
        ::symlink((dir / "target").c_str(), (volume() + "/.Trash-" + std::to_string(::geteuid())).c_str()),
        0);
    struct Case {
        const char* label;
        Trash trash;
        const char* message;
    } const cases[] = {
        {"the volume's trash is a link", trash(false),
         "Couldn't move it to the Trash: “.Trash-" /* the user's number follows */},
        {"no mount point found",
         Trash({.homeTrash = "", .topDirectoryOf = [](const std::string&, dev_t) { return std::nullopt; }},
               ::geteuid()),
         "Couldn't move it to the Trash: Its volume has no Trash folder that can be used."},
        {"no such item", trash(false), "Couldn't move it to the Trash: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The unusable link is still in place for the missing item, so the test also fixes which
        // problem is reported: the absence of the item.
        const std::string item =
            std::string_view(c.label) == "no such item" ? volume() + "/gone" : volume() + "/item";
        FileOperationResult result = c.trash.moveToTrash(item);
        EXPECT_FALSE(result.succeeded());
        EXPECT_THAT(result.message, HasSubstr(c.message));
        EXPECT_EQ(test::readFile(volume() + "/item"), "keep me");
        EXPECT_EQ(snapshot(dir / "target").size(), 1u) << "nothing was put through the link";
    }
}

// data holds data/Trash, so trashing it would mean moving a folder into itself. The snapshot
// includes the trash, so a leftover info file would show.
TEST_F(TrashTest, AFolderThatHoldsTheTrashIsRefused) {
    makeFolder(dir / "data");
    writeFile(dir / "data/file", "x");
    ASSERT_TRUE(trash().moveToTrash(dir / "data/file").succeeded()); // makes the trash folder
    const auto before = snapshot(dir / "data");
    FileOperationResult result = trash().moveToTrash(dir / "data");
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.message, "Couldn't move it to the Trash: The Trash folder is inside it.");
    EXPECT_EQ(snapshot(dir / "data"), before);
}

TEST_F(TrashTest, TheTrashAndWhatIsInItAreRefusedAndLeftAsTheyWere) {
    // Taken into its own files/, the info folder would leave the Trash without one, and an
    // item already trashed would lose the information that puts it back.
    struct Case {
        const char* label;
        bool warm;          // the Trash holds an item already
        std::string item;   // from the test folder
        std::string reason; // after "Couldn't move it to the Trash: "
    };
    // The trash folder and its parents get one reason, what lies below it the other. In the last
    // case there is no trash on disk yet, so the refusal must come from comparing paths with the
    // place where it would be.
    const Case cases[] = {
        {"the Trash folder", true, "data/Trash", "The Trash folder is inside it."},
        {"its files folder", true, "data/Trash/files", "It is in the Trash already."},
        {"its info folder", true, "data/Trash/info", "It is in the Trash already."},
        {"an item in it", true, "data/Trash/files/old", "It is in the Trash already."},
        {"an info file", true, "data/Trash/info/old.trashinfo", "It is in the Trash already."},
        {"a folder that will hold it", false, "data", "The Trash folder is inside it."},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string base = dir / std::to_string(++round);
        makeFolder(base);
        makeFolder(base + "/data");
        writeFile(base + "/data/keep", "x");
        const Trash trash({.homeTrash = base + "/data/Trash", .topDirectoryOf = {}}, ::geteuid());
        if (c.warm) {
            writeFile(base + "/old", "trashed before");
            ASSERT_TRUE(trash.moveToTrash(base + "/old").succeeded());
        }
        const auto before = snapshot(base + "/data");
        FileOperationResult result = trash.moveToTrash(base + "/" + c.item);
        EXPECT_EQ(result.outcome, FileOperationResult::Outcome::failed);
        EXPECT_EQ(result.message, "Couldn't move it to the Trash: " + c.reason);
        EXPECT_EQ(snapshot(base + "/data"), before);
    }
}

TEST_F(TrashTest, AMountPointIsRefused) {
    // The mount is made in a child with a mount namespace of its own, so the rest of the system
    // doesn't see it. mountTmpfs returns an error or nothing, hence nullopt for success.
    test::runInChild(test::enterMountNamespace, [&] {
        ASSERT_EQ(test::mountTmpfs(dir / "mounted"), std::nullopt);
        FileOperationResult mounted = trash().moveToTrash(dir / "mounted");
        EXPECT_FALSE(mounted.succeeded());
        EXPECT_EQ(mounted.message, "Couldn't move it to the Trash: It is where a volume is mounted.");
        EXPECT_TRUE(exists(dir / "mounted"));
    });
}

TEST_F(TrashTest, AFailedMoveIntoTheTrashTakesItsInfoFileBack) {
    // A folder that doesn't let its entries go: the rename fails after the info file was
    // written. Root may do anything, so the trash runs in a child without capabilities.
    makeFolder(dir / "locked");
    writeFile(dir / "locked/item", "stays");
    // Makes the trash folders beforehand, so that the one step left to fail is taking the item out
    // of `locked`.
    ASSERT_TRUE(trash().moveToTrash((writeFile(dir / "warm-up", ""), dir / "warm-up")).succeeded());
    // Renaming an item out of a folder needs write permission on that folder, which 0555 takes
    // away even from its owner.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    test::runInChild(test::dropPrivileges, [&] {
        FileOperationResult result = trash().moveToTrash(dir / "locked/item");
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.message, "Couldn't move it to the Trash: Permission denied.");
        EXPECT_EQ(test::readFile(dir / "locked/item"), "stays");
        EXPECT_FALSE(exists(home() + "/info/item.trashinfo"));
    });
    ::chmod((dir / "locked").c_str(), 0755);
}

TEST(SystemTrash, UsesTheHomeTrashOnItsDeviceAndTheVolumesOwnTrashElsewhere) {
    // Through the kernel's mount table: an item on a second device goes to the trash at the
    // top of that device, and the home trash never sees it.
    TempDir dir;
    test::runOnSecondDevice(dir.path(), [&](const test::SecondDevice& other) {
        const std::string home = dir / "data/Trash";
        Trash trash({.homeTrash = home, .topDirectoryOf = Trash::systemTopDirectory}, ::geteuid());
        struct stat st {};
        ASSERT_EQ(::stat(other.path.c_str(), &st), 0);
        const std::optional<std::string> top = Trash::systemTopDirectory(other.path + "/x", st.st_dev);
        ASSERT_TRUE(top);
        // Just on a mount made for this test is the top known beforehand; otherwise other.path can
        // lie somewhere below it.
        if (other.isPrivateMount) {
            EXPECT_EQ(*top, other.path);
        }
        const std::string volumeTrash = *top + "/.Trash-" + std::to_string(::geteuid());
        // Remembered before anything is trashed, so the clean-up at the end removes the folder
        // only if it wasn't there before.
        const bool hadVolumeTrash = exists(volumeTrash);

        writeFile(other.path + "/far", "far away");
        writeFile(dir / "near", "close by");
        FileOperationResult far = trash.moveToTrash(other.path + "/far");
        FileOperationResult near = trash.moveToTrash(dir / "near");
        ASSERT_TRUE(far.succeeded()) << far.message;
        ASSERT_TRUE(near.succeeded()) << near.message;

        EXPECT_EQ(test::readFile(home + "/files/near"), "close by");
        EXPECT_EQ(readInfo(home + "/info/near.trashinfo").path, dir / "near");
        EXPECT_FALSE(exists(home + "/files/far"));
        // /dev/shm is shared with the rest of the machine: another test run may have put a
        // "far" there, so look for ours by its Path.
        const std::string fromTop =
            other.path == *top ? "" : other.path.substr(top->size() + (*top == "/" ? 0 : 1));
        // With the top at /dev/shm and other.path /dev/shm/run, fromTop is "run" and the Path
        // "run/far". A top of "/" already ends in the slash, so none is skipped after it.
        const std::string expectedPath = fromTop.empty() ? "far" : fromTop + "/far";
        bool found = false;
        // Tries far, far.2 and so on up to far.99. A name without an info file reads as an empty
        // path and is passed over.
        for (int n = 1; n < 100 && !found; ++n) {
            const std::string trashName = n == 1 ? "far" : "far." + std::to_string(n);
            if (readInfo(volumeTrash + "/info/" + trashName + ".trashinfo").path != expectedPath)
                continue;
            found = true;
            EXPECT_EQ(test::readFile(volumeTrash + "/files/" + trashName), "far away");
            ::unlink((volumeTrash + "/files/" + trashName).c_str());
            ::unlink((volumeTrash + "/info/" + trashName + ".trashinfo").c_str());
        }
        EXPECT_TRUE(found) << "no info file in " << volumeTrash << " with the Path " << expectedPath;
        // rmdir takes only empty folders, so items that another run has put there meanwhile stay.
        // files and info go first, since the trash must be empty before it can go.
        if (!hadVolumeTrash) {
            ::rmdir((volumeTrash + "/files").c_str());
            ::rmdir((volumeTrash + "/info").c_str());
            ::rmdir(volumeTrash.c_str());
        }
    });
}

} // namespace
} // namespace qv
