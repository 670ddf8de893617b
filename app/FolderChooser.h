#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace qv {

// What the user picked in a folder chooser. Paths are raw bytes.
struct ChosenFolder {
    enum class Outcome { chosen, cancelled, unusable };

    Outcome outcome = Outcome::cancelled;
    // The folder (chosen) or what the chooser answered (unusable).
    std::string path;
    // Why an unusable pick can't be used.
    QString message;

    static ChosenFolder cancelled() { return {}; }
};

// The texts of one chooser: the accept button's title and an optional message.
struct FolderRequest {
    QString prompt;
    QString message;
};

using FolderChooser = std::function<ChosenFolder(const FolderRequest& request)>;

// Turns a chooser's answer (text) back into the path's bytes and checks that a folder, or a
// link to one, stands there; the path keeps the link. A name whose bytes are not UTF-8 does
// not survive the round trip through text; the check then finds nothing (or something else)
// at the re-encoded path and refuses it rather than acting on another item.
ChosenFolder checkChosenFolder(const QString& answer);

// A modal folder dialog over `parent`, checked with checkChosenFolder.
FolderChooser makeDialogFolderChooser(QWidget* parent);

} // namespace qv
