#pragma once

#include "model/ScanSource.h"

#include <QIcon>

#include <string>

namespace qv {

// What a source's icon shows. Found from the source's kind and, for a favourite, from its
// path compared as text with the home folder and the user's standard folders: the file
// system is never asked about a source's path, since a dead network mount would hang the
// window.
enum class SourceIconKind {
    internalDrive,
    externalDrive,
    networkDrive,
    folder,
    homeFolder,
    desktopFolder,
    documentsFolder,
    downloadsFolder,
    videosFolder,
    musicFolder,
    picturesFolder,
};

// `home` and the standard folders are raw-byte paths; see sourceIconKind() below for
// the ones of the running user.
struct StandardFolders {
    std::string home;
    std::string desktop;
    std::string documents;
    std::string downloads;
    std::string videos;
    std::string music;
    std::string pictures;

    // The running user's, read once.
    static const StandardFolders& current();
};

SourceIconKind sourceIconKind(const ScanSource& source, const StandardFolders& folders);

// The icon theme's icon for the kind, or a drawn one when the theme has none. Cached.
QIcon sourceIcon(SourceIconKind kind);
QIcon sourceIcon(const ScanSource& source);

} // namespace qv
