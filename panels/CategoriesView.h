#pragma once

#include "filelist/FileRowActions.h"
#include "panels/CategoriesViewModel.h"

#include <QWidget>

#include <optional>

namespace qv {

class CleanupListStore;
class SettingsStore;

// The Categories panel. Stand-in until the panel is built.
// The selection is two-way: set by the host, edited by the user (a top file's row).
class CategoriesView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // Offered as the drill-in item of a top file's context menu.
        FileRowActions::NodeAction onActivate;
        FileRowActions rowActions;
    };

    CategoriesView(CategoriesViewModel* viewModel, CleanupListStore* cleanupListStore,
                   SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~CategoriesView() override;

    void setSelectedNodeID(std::optional<int64_t> id);

Q_SIGNALS:
    void selectedNodeIDEdited(std::optional<int64_t> id);

private:
    Callbacks callbacks_;
};

} // namespace qv
