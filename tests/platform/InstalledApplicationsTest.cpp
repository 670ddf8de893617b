/*
 * Checks which folders the application look-up reads and which ids it finds there. The first test
 * passes in a home folder and two directory settings and compares the resulting folder lists,
 * order included. The other two build a temporary tree of desktop files, links and FIFOs, hand its
 * paths over in an ApplicationFolders and compare the returned ids as a set, so the order of
 * discovery does not matter.
 */
#include "platform/InstalledApplications.h"

#include "support/FifoWatchdog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv {
namespace {

// An ofstream creates the file but not the folders above it, so the parents are made first.
void touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "[Desktop Entry]\n";
}

TEST(InstalledApplications, FoldersFollowTheDataDirectoriesAndIgnoreRelativeEntries) {
    // Null stands for an unset variable here: the user folder is then derived from the home
    // folder, and the two /usr folders take the place of the missing list.
    const ApplicationFolders defaults = ApplicationFolders::fromEnvironment("/home/tester", nullptr, nullptr);
    // Flatpak's exported entries count also when the session's data directories leave them out.
    EXPECT_EQ(defaults.desktopFileFolders,
              (std::vector<std::string>{"/home/tester/.local/share/applications",
                                        "/usr/local/share/applications", "/usr/share/applications",
                                        "/home/tester/.local/share/flatpak/exports/share/applications",
                                        "/var/lib/flatpak/exports/share/applications"}));
    EXPECT_EQ(defaults.flatpakAppFolders,
              (std::vector<std::string>{"/home/tester/.local/share/flatpak/app", "/var/lib/flatpak/app"}));

    // The list splits at colons into four entries. The relative one and the empty one are dropped,
    // and the trailing slash of /opt/share/ must not lead to a doubled slash. The absolute data
    // folder replaces .local/share under the home folder for Flatpak's per-user folders too.
    const ApplicationFolders set =
        ApplicationFolders::fromEnvironment("/home/tester", "/data/me", "relative/share::/opt/share/:/srv");
    EXPECT_EQ(set.desktopFileFolders,
              (std::vector<std::string>{"/data/me/applications", "/opt/share/applications",
                                        "/srv/applications", "/data/me/flatpak/exports/share/applications",
                                        "/var/lib/flatpak/exports/share/applications"}));
    EXPECT_EQ(set.flatpakAppFolders.front(), "/data/me/flatpak/app");

    // A login session's data directories name Flatpak's exports already: read once each.
    const ApplicationFolders session = ApplicationFolders::fromEnvironment(
        "/home/tester", nullptr,
        "/home/tester/.local/share/flatpak/exports/share:/var/lib/flatpak/exports/share:/usr/share");
    // One user folder, three listed and two Flatpak folders would make six. The two repeats are
    // dropped and the first occurrence keeps its place, so the exports stand before /usr/share
    // here instead of at the end.
    EXPECT_EQ(
        session.desktopFileFolders,
        (std::vector<std::string>{"/home/tester/.local/share/applications",
                                  "/home/tester/.local/share/flatpak/exports/share/applications",
                                  "/var/lib/flatpak/exports/share/applications", "/usr/share/applications"}));

    // A relative data folder is ignored in favour of the one under the home folder. With the empty
    // list the count is one user folder, two defaults and two Flatpak folders, five in all.
    const ApplicationFolders relativeHome = ApplicationFolders::fromEnvironment("/home/tester", "data", "");
    EXPECT_EQ(relativeHome.desktopFileFolders.front(), "/home/tester/.local/share/applications");
    EXPECT_EQ(relativeHome.desktopFileFolders.size(), 5u) << "an empty list means the default one";
}

TEST(InstalledApplications, DesktopFileIDsJoinSubfoldersWithADashAndFlatpakIDsAreFolderNames) {
    test::TempDir dir;
    const std::string user = dir / "user/applications", system = dir / "system/applications";
    touch(user + "/org.gnome.Maps.desktop");
    touch(user + "/kde/org.kde.Dolphin.desktop");
    touch(user + "/deep/er/tool.desktop");
    // Neither of these two yields an id: the first has another suffix, and the second would leave
    // an empty id once its suffix is cut off.
    touch(user + "/notes.txt");
    touch(user + "/.desktop");
    touch(system + "/org.example.Editor.desktop");
    // The suffix alone is not enough, as a folder bearing it is no entry. A link to a desktop file
    // does count, under the link's own name, so one file gives both "linked" and
    // "org.example.Editor".
    std::filesystem::create_directories(user + "/folder.desktop");
    std::filesystem::create_symlink(system + "/org.example.Editor.desktop", user + "/linked.desktop");
    std::filesystem::create_symlink(user, user + "/loop"); // a link back up is not entered
    std::filesystem::create_directories(dir / "flatpak/app/org.mozilla.firefox/current");
    // A Flatpak folder whose name starts with a dot is not an application.
    std::filesystem::create_directories(dir / "flatpak/app/.removed");
    // Each list ends with a folder that does not exist, which must add nothing and not spoil the
    // results of the others.
    const ApplicationFolders folders{{user, system, dir / "missing/applications"},
                                     {dir / "flatpak/app", dir / "no-flatpak/app"}};

    const std::unordered_set<std::string> ids = installedApplicationIDs(folders);
    EXPECT_EQ(ids, (std::unordered_set<std::string>{"org.gnome.Maps", "kde-org.kde.Dolphin", "deep-er-tool",
                                                    "org.example.Editor", "linked", "org.mozilla.firefox"}));

    // org.kde.Dolphin stays unclaimed although its file exists, because the subfolder makes its id
    // kde-org.kde.Dolphin.
    EXPECT_EQ(unclaimedApplicationIDs({"org.gnome.Maps", "org.gone.App", "org.kde.Dolphin", "org.gone.App",
                                       "org.mozilla.firefox", "ORG.GNOME.MAPS"},
                                      folders),
              (std::unordered_set<std::string>{"org.gone.App", "org.kde.Dolphin", "ORG.GNOME.MAPS"}))
        << "ids compare exactly, and a repeated candidate is one";
    EXPECT_TRUE(unclaimedApplicationIDs({}, folders).empty());
}

// A FIFO where the look-up expects a folder or a desktop file must neither stall it (it runs
// while the user waits for the System Junk panel) nor count as an application.
TEST(InstalledApplications, AFIFOInPlaceOfAFolderOrAnEntryNeitherBlocksNorCounts) {
    test::TempDir dir;
    const std::string user = dir / "user/applications";
    touch(user + "/org.example.Real.desktop");
    std::filesystem::create_directories(dir / "flatpak/app/org.example.Flat");
    std::filesystem::create_directories(dir / "fifo-data");
    // Each FIFO takes a different role in the look-up: an applications folder, a desktop file, a
    // subfolder, a Flatpak root and a single Flatpak application. Opening a FIFO for reading
    // normally waits for a writer, so any of them could stall a careless open.
    const std::vector<std::string> fifos = {dir / "fifo-data/applications",
                                            user + "/org.example.Fifo.desktop", user + "/sub",
                                            dir / "fifo-flatpak", dir / "flatpak/app/org.example.FifoFlat"};
    for (const std::string& fifo : fifos)
        ASSERT_TRUE(test::makeFifo(fifo)) << fifo;
    // The link has a valid name but leads to a FIFO, so the type that matters is that of its
    // target.
    std::filesystem::create_symlink(user + "/org.example.Fifo.desktop", user + "/org.example.Linked.desktop");
    const ApplicationFolders folders{{dir / "fifo-data/applications", user},
                                     {dir / "fifo-flatpak", dir / "flatpak/app"}};

    std::unordered_set<std::string> ids;
    EXPECT_TRUE(test::finishesWithoutBlocking(fifos, [&] { ids = installedApplicationIDs(folders); }));
    EXPECT_EQ(ids, (std::unordered_set<std::string>{"org.example.Real", "org.example.Flat"}));
}

} // namespace
} // namespace qv
