// Plain stand-ins for the two
// sheets until they are built.
#include "shell/OnboardingViews.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// Builds a dialog whose whole content is one button. The callback is moved into the member, which
// the button's handler reads at click time.
FullDiskAccessOnboardingView::FullDiskAccessOnboardingView(std::function<void()> onDismiss,
                                                           std::optional<QUrl>, QWidget* parent)
    : QDialog(parent), onDismiss_(std::move(onDismiss)) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* dismiss =
        buttons->addButton(tr("Continue Without Full Disk Access"), QDialogButtonBox::AcceptRole);
    // AcceptRole makes the button box emit accepted(), which is not wired to the dialog's
    // accept(). A click therefore only runs the callback, and the dialog stays up until something
    // closes it.
    connect(dismiss, &QPushButton::clicked, this, [this] { onDismiss_(); });
    layout->addWidget(buttons);
}

FullDiskAccessOnboardingView::~FullDiskAccessOnboardingView() = default;

MoveToApplicationsView::MoveToApplicationsView(InstallLocation, std::function<void()> onContinueAnyway,
                                               QWidget* parent)
    : QDialog(parent), onContinueAnyway_(std::move(onContinueAnyway)) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* proceed = buttons->addButton(tr("Continue Anyway"), QDialogButtonBox::AcceptRole);
    // As in the dialog above, the click calls the stored callback and nothing else; the dialog
    // doesn't close itself.
    connect(proceed, &QPushButton::clicked, this, [this] { onContinueAnyway_(); });
    layout->addWidget(buttons);
}

MoveToApplicationsView::~MoveToApplicationsView() = default;

} // namespace qv
