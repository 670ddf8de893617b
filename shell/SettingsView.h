#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;

namespace qv {

class SettingsStore;
class ShellTestAccess;
class ToneLabel;
class UpdaterViewModel;

// The content of the settings window: nine boxes in one scrolling column 480 wide, for the
// appearance, the safety switch, the map and list display, the biggest-files limit, the
// two system-junk ages, updates, the reset of favourites and scan records, and the
// donation link.
//
// Every control edits the store directly and shows the store's value: a change made
// elsewhere shows at once, and showing a value never writes it back (opening the window
// with a threshold between two slider ticks leaves it as stored). Spin boxes write when
// the typing is done, not on every keystroke. The reset asks first; "Reset" runs
// `onResetFileData` once, "Cancel" (the default, and Escape) nothing.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // `onResetFileData` runs once the user has confirmed the reset. The models must outlive
    // the view.
    SettingsView(UpdaterViewModel* updater, SettingsStore* settingsStore,
                 std::function<void()> onResetFileData, QWidget* parent = nullptr);
    ~SettingsView() override;

    QSize sizeHint() const override;

private:
    friend class ShellTestAccess;

    QWidget* appearanceBox();
    QWidget* safetyBox();
    QWidget* visualizationBox();
    QWidget* biggestFilesBox();
    QWidget* fileListBox();
    QWidget* junkAgesBox();
    QWidget* updatesBox();
    QWidget* resetBox();
    QWidget* supportBox();

    void syncFromStore();
    void syncFromUpdater();
    void setAutomaticChecks(bool value);
    void checkForUpdates();
    void requestReset();
    void openDonationPage();

    UpdaterViewModel* updater_;
    SettingsStore* store_;
    std::function<void()> onResetFileData_;
    std::function<bool(const QUrl&)> openUrl_;
    QPointer<QMessageBox> resetAlert_;

    QScrollArea* scroll_ = nullptr;
    QButtonGroup* appearance_ = nullptr;
    QCheckBox* allowDeletingHidden_ = nullptr;
    QSlider* threshold_ = nullptr;
    QLabel* thresholdText_ = nullptr;
    QCheckBox* groupHidden_ = nullptr;
    QSpinBox* biggestFilesLimit_ = nullptr;
    QCheckBox* sortFoldersToTop_ = nullptr;
    QSpinBox* diagnosticAge_ = nullptr;
    QSpinBox* cacheAge_ = nullptr;
    QCheckBox* automaticChecks_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    ToneLabel* version_ = nullptr;
    ToneLabel* updatesCaption_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* donate_ = nullptr;
};

} // namespace qv
