#pragma once

#include "shell/SheetLayout.h"

#include <QUrl>

#include <functional>
#include <optional>

class QPushButton;

namespace qv {

class ShellTestAccess;

// The sheet that explains what a scan misses without wider read access and that junk
// detection and scans work regardless. Its buttons both call `onDismiss`, in which the host
// records the dismissal and closes the sheet; "Open Privacy & Security Settings" is shown
// only with a settings link, which it opens first (whether or not that works). Neither
// button has a keyboard shortcut.
//
// Linux has no such settings pane: the main window passes no link, so only "Continue
// Without Full Disk Access" shows.
class FullDiskAccessOnboardingView : public StartupSheet {
    Q_OBJECT

public:
    // The open-settings button is shown only when `settingsUrl` is given.
    FullDiskAccessOnboardingView(std::function<void()> onDismiss, std::optional<QUrl> settingsUrl,
                                 QWidget* parent = nullptr);
    ~FullDiskAccessOnboardingView() override;

    // The explanation as written, with its markdown: "**Inaccessible Space**" shows bold.
    static QString explanationMarkdown();

private:
    friend class ShellTestAccess;

    void openSettings();

    std::function<void()> onDismiss_;
    std::optional<QUrl> settingsUrl_;
    std::function<bool(const QUrl&)> openUrl_;
    QPushButton* openSettingsButton_ = nullptr;
    QPushButton* continueButton_ = nullptr;
};

} // namespace qv
