#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QToolButton;
class QTreeView;

namespace qv {

class FileRevealer;
struct ScanSource;
class SidebarItemModel;
class SidebarViewModel;
class ShellTestAccess;

// The sources sidebar: the startup disk and internal volumes under "This Computer", the
// other volumes under "External & Network Volumes" (left out when there are none) and the
// favourites under "Favorite Folders", with an "Add Favorite Folder" button below. Each row
// shows the source's icon, its name and one status line.
//
// The list keeps its own selection and follows the model's both ways: a click reaches
// SidebarViewModel::selectedSourceID one event-loop turn later; a change of the model's
// selection moves the highlight at once and writes nothing back. Mounts, capacity answers
// and favourite changes update the rows in place and keep the highlight without writing
// the selection.
//
// Favourite rows have a context menu: "Rescan" (onRescan), "Remove from Favorites" and
// "Show in File Manager".
class SidebarView : public QWidget {
    Q_OBJECT

public:
    // Asks the user for a folder; none when they cancel. The text is the path as the dialog
    // gives it.
    using FolderChooser = std::function<std::optional<QString>(QWidget* parent)>;

    // `onRescan` is a favourite row's "Rescan" menu item. The model must outlive the view.
    SidebarView(SidebarViewModel* viewModel, std::function<void(const QUuid&)> onRescan,
                QWidget* parent = nullptr);
    ~SidebarView() override;

    // Asks for a folder and adds it to the favourites, neither selecting nor scanning it. A
    // choice that isn't a folder once encoded back to the file system's bytes (a name
    // that is not UTF-8 can't come back from the dialog's text, a link, a file) is refused
    // with a message.
    void chooseFavoriteFolder();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class ShellTestAccess;

    void syncSources();
    void modelSelectionChanged();
    void listSelectionChanged();
    void showLocalSelection();
    void showContextMenu(const QPoint& position);
    void populateFavoriteMenu(QMenu& menu, const ScanSource& source);

    SidebarViewModel* viewModel_;
    std::function<void(const QUuid&)> onRescan_;
    // The list's own selection, which the model follows one turn later.
    std::optional<QUuid> localSelection_;
    // Set while the view changes the list's selection itself, so that it doesn't take the
    // change for the user's.
    bool applyingSelection_ = false;

    SidebarItemModel* items_;
    QTreeView* list_; // a list that keeps its selection on clicks outside the rows
    QToolButton* addButton_;

    FolderChooser chooseFolder_;
    std::function<void(const QString& chosen)> refuseFolder_;
    std::unique_ptr<FileRevealer> revealer_;
};

} // namespace qv
