// Plain stand-ins for the drive gallery, the settings content and the two
// sheets until they are built.
#include "model/SidebarViewModel.h"
#include "shell/DriveGalleryView.h"
#include "shell/OnboardingViews.h"
#include "shell/SettingsView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QList<ScanSource> allSources(const SidebarViewModel& model) {
    QList<ScanSource> sources{model.thisMac()};
    sources += model.volumes();
    sources += model.favorites();
    return sources;
}

} // namespace

DriveGalleryView::DriveGalleryView(SidebarViewModel* viewModel, std::function<void()> onScanStartupJunk,
                                   QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), onScanStartupJunk_(std::move(onScanStartupJunk)),
      layout_(new QVBoxLayout(this)) {
    connect(viewModel_, &SidebarViewModel::volumesChanged, this, &DriveGalleryView::rebuild);
    connect(viewModel_, &SidebarViewModel::favoritesChanged, this, &DriveGalleryView::rebuild);
    rebuild();
}

DriveGalleryView::~DriveGalleryView() = default;

void DriveGalleryView::rebuild() {
    // A button may be the one being clicked right now: let the event loop delete it.
    if (buttons_)
        buttons_->deleteLater();
    buttons_ = new QWidget(this);
    auto* column = new QVBoxLayout(buttons_);
    for (const ScanSource& source : allSources(*viewModel_)) {
        auto* button = new QPushButton(source.displayName, buttons_);
        const QUuid id = source.id;
        connect(button, &QPushButton::clicked, this, [this, id] { viewModel_->setSelectedSourceID(id); });
        column->addWidget(button);
    }
    if (onScanStartupJunk_) {
        auto* junk = new QPushButton(tr("Scan Startup Disk for Junk"), buttons_);
        connect(junk, &QPushButton::clicked, this, [this] { onScanStartupJunk_(); });
        column->addWidget(junk);
    }
    layout_->addWidget(buttons_, 0, Qt::AlignCenter);
}

SettingsView::SettingsView(UpdaterViewModel* updater, SettingsStore* settingsStore,
                           std::function<void()> onResetFileData, QWidget* parent)
    : QWidget(parent), updater_(updater), settingsStore_(settingsStore),
      onResetFileData_(std::move(onResetFileData)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Settings"), this), 0, Qt::AlignCenter);
}

SettingsView::~SettingsView() = default;

FullDiskAccessOnboardingView::FullDiskAccessOnboardingView(std::function<void()> onDismiss,
                                                           std::optional<QUrl>, QWidget* parent)
    : QDialog(parent), onDismiss_(std::move(onDismiss)) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* dismiss =
        buttons->addButton(tr("Continue Without Full Disk Access"), QDialogButtonBox::AcceptRole);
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
    connect(proceed, &QPushButton::clicked, this, [this] { onContinueAnyway_(); });
    layout->addWidget(buttons);
}

MoveToApplicationsView::~MoveToApplicationsView() = default;

} // namespace qv
