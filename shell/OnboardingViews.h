#pragma once

#include "shell/InstallLocation.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

namespace qv {

// The sheet that explains unreadable folders. Stand-in until it is built.
class FullDiskAccessOnboardingView : public QDialog {
    Q_OBJECT

public:
    // The open-settings button is shown only when `settingsUrl` is given.
    FullDiskAccessOnboardingView(std::function<void()> onDismiss, std::optional<QUrl> settingsUrl,
                                 QWidget* parent = nullptr);
    ~FullDiskAccessOnboardingView() override;

private:
    std::function<void()> onDismiss_;
};

// The notice shown when the program runs from a place it should not. Stand-in until it is
// built.
class MoveToApplicationsView : public QDialog {
    Q_OBJECT

public:
    MoveToApplicationsView(InstallLocation location, std::function<void()> onContinueAnyway,
                           QWidget* parent = nullptr);
    ~MoveToApplicationsView() override;

private:
    std::function<void()> onContinueAnyway_;
};

} // namespace qv
