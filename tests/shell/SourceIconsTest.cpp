/*
 * Checks a table of sources against the icon kind each should get, and that each of those kinds
 * yields an icon that is not null. The kind of source decides first; only a favourite's path is
 * compared with the standard folders, and as text.
 */
#include "shell/SourceIcons.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SourceIcons, TheKindAndTheFavoritesPathTextPickTheIcon) {
    // Home and desktop share a path on purpose: "/home/u" must then give the home icon, so home
    // has to be matched before the desktop.
    const StandardFolders folders{.home = "/home/u",
                                  .desktop = "/home/u",
                                  .documents = "/home/u/Documents",
                                  .downloads = "/home/u/Downloads",
                                  .videos = "/home/u/Videos",
                                  .music = "/home/u/Music",
                                  .pictures = "/home/u/Pictures"};
    struct Case {
        ScanSourceKind kind;
        const char* path;
        SourceIconKind expected;
    };
    // A trailing slash or a "." segment must not hide a match: "/home/u/./Documents" counts as
    // "/home/u/Documents". Paths that match no standard folder get the plain folder icon.
    const Case cases[] = {
        {ScanSourceKind::internalVolume, "/", SourceIconKind::internalDrive},
        {ScanSourceKind::externalVolume, "/media/u/STICK", SourceIconKind::externalDrive},
        // A network volume is never looked at: its icon comes from its kind alone.
        {ScanSourceKind::networkVolume, "/home/u", SourceIconKind::networkDrive},
        {ScanSourceKind::favoriteFolder, "/home/u", SourceIconKind::homeFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/", SourceIconKind::homeFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/./Documents", SourceIconKind::documentsFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/Downloads", SourceIconKind::downloadsFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/Music", SourceIconKind::musicFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/Pictures", SourceIconKind::picturesFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/Videos", SourceIconKind::videosFolder},
        {ScanSourceKind::favoriteFolder, "/home/u/Projects", SourceIconKind::folder},
        {ScanSourceKind::favoriteFolder, "/mnt/dead-nas/share", SourceIconKind::folder},
    };
    for (const Case& c : cases) {
        const ScanSource source{.url = c.path, .kind = c.kind};
        EXPECT_EQ(sourceIconKind(source, folders), c.expected) << c.path;
        EXPECT_FALSE(sourceIcon(c.expected).isNull()) << "a drawn icon when the theme has none";
    }
}

} // namespace
} // namespace qv
