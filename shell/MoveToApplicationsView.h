#pragma once

#include "shell/InstallLocation.h"
#include "shell/SheetLayout.h"

#include <functional>

class QPushButton;

namespace qv {

class ShellTestAccess;

// The notice that asks the user to move the program into the Applications folder when it
// runs from a disk image or a translocated copy: why, in three steps, then "Continue
// Anyway" (`onContinueAnyway`, in which the host closes the sheet) or "Quit Quorvane", the
// default button (Return). Neither is a cancel button.
//
// Linux has neither: the main window never shows it there, but it is kept, so the check
// stays one rule on every system.
class MoveToApplicationsView : public StartupSheet {
    Q_OBJECT

public:
    MoveToApplicationsView(InstallLocation location, std::function<void()> onContinueAnyway,
                           QWidget* parent = nullptr);
    ~MoveToApplicationsView() override;

    // The explanation for the location: the disk-image and translocated texts, or the
    // works-best text for every other location.
    static QString explanation(InstallLocation location);

private:
    friend class ShellTestAccess;

    std::function<void()> onContinueAnyway_;
    std::function<void()> quit_;
    QPushButton* continueButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
};

} // namespace qv
