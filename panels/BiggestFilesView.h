#pragma once

#include "filelist/FileRowActions.h"
#include "panels/BiggestFilesViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

class CleanupListStore;
class SettingsStore;

// The Biggest Files panel. Stand-in until the panel is built.
// The selection is two-way: set by the host, edited by the user.
class BiggestFilesView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // The table's primary action (double click) on an entry.
        std::function<void(const BiggestFilesViewModel::Entry&)> onActivate;
        FileRowActions rowActions;
    };

    BiggestFilesView(BiggestFilesViewModel* viewModel, CleanupListStore* cleanupListStore,
                     SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~BiggestFilesView() override;

    void setSelectedEntryID(std::optional<int64_t> id);

Q_SIGNALS:
    void selectedEntryIDEdited(std::optional<int64_t> id);

private:
    Callbacks callbacks_;
};

} // namespace qv
