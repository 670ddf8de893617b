#pragma once

#include "filelist/FileRowActions.h"
#include "panels/SystemJunkViewModel.h"

#include <QWidget>

#include <functional>

namespace qv {

class CleanupListStore;
class SettingsStore;

// The System Junk panel. Stand-in until the panel is built.
class SystemJunkView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // The placeholder's "Scan Startup Disk for Junk" button.
        std::function<void()> onScanStartupDisk;
        FileRowActions::NodeAction onDrillInto;
        FileRowActions rowActions;
    };

    SystemJunkView(SystemJunkViewModel* viewModel, CleanupListStore* cleanupListStore,
                   SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~SystemJunkView() override;

    // False shows only the placeholder for sources other than the startup disk.
    void setIsThisMac(bool value);

private:
    Callbacks callbacks_;
};

} // namespace qv
