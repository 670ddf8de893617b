#pragma once

#include <QWidget>

#include <functional>

namespace qv {

class SettingsStore;
class UpdaterViewModel;

// The content of the settings window. Stand-in until it is built.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // `onResetFileData` runs once the user has confirmed the reset. The models must outlive
    // the view.
    SettingsView(UpdaterViewModel* updater, SettingsStore* settingsStore,
                 std::function<void()> onResetFileData, QWidget* parent = nullptr);
    ~SettingsView() override;

private:
    UpdaterViewModel* updater_;
    SettingsStore* settingsStore_;
    std::function<void()> onResetFileData_;
};

} // namespace qv
