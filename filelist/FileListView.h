#pragma once

#include "filelist/FileRowActions.h"
#include "model/FileNode.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

namespace qv {

class CleanupListStore;
class FileListViewModel;
class SettingsStore;

// The focused folder's children as a table. Stand-in until the folder list is built: it
// names the folder it would list.
//
// Selection and hover are two-way: the host sets them with the setters (no signal back),
// the view reports the user's changes through the ...Edited signals.
class FileListView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // A folder row's primary action, Right Arrow or Return, and the menu's drill-in item.
        FileRowActions::NodeAction onDrillInto;
        // Left Arrow.
        std::function<void()> onGoBack;
        FileRowActions rowActions;
    };

    // The models must outlive the view.
    FileListView(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                 SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~FileListView() override;

    // The folder whose children are listed.
    void setFocusedNode(const FileNodePtr& node);
    std::optional<int64_t> selectedNodeID() const { return selectedNodeID_; }
    void setSelectedNodeID(std::optional<int64_t> id);
    void setHighlightedNodeID(std::optional<int64_t> id);

Q_SIGNALS:
    void selectedNodeIDEdited(std::optional<int64_t> id);
    void highlightedNodeIDEdited(std::optional<int64_t> id);

private:
    FileListViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    Callbacks callbacks_;
    QLabel* label_;
    std::optional<int64_t> selectedNodeID_;
};

} // namespace qv
