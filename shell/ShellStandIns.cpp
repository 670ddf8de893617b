// Plain stand-ins for the sidebar, the drive gallery, the settings content and the two
// sheets until they are built.
#include "model/SidebarViewModel.h"
#include "shell/DriveGalleryView.h"
#include "shell/OnboardingViews.h"
#include "shell/SettingsView.h"
#include "shell/SidebarView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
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

SidebarView::SidebarView(SidebarViewModel* viewModel, std::function<void(const QUuid&)> onRescan,
                         QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), onRescan_(std::move(onRescan)), list_(new QListWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QUuid id = item->data(Qt::UserRole).toUuid();
        // The model hears of the click one turn later, as a selection change would.
        QTimer::singleShot(0, this, [this, id] { viewModel_->setSelectedSourceID(id); });
    });
    connect(viewModel_, &SidebarViewModel::volumesChanged, this, &SidebarView::rebuild);
    connect(viewModel_, &SidebarViewModel::favoritesChanged, this, &SidebarView::rebuild);
    connect(viewModel_, &SidebarViewModel::thisMacChanged, this, &SidebarView::rebuild);
    connect(viewModel_, &SidebarViewModel::selectedSourceIDChanged, this, &SidebarView::syncSelection);
    rebuild();
}

SidebarView::~SidebarView() = default;

void SidebarView::rebuild() {
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const ScanSource& source : allSources(*viewModel_)) {
        auto* item = new QListWidgetItem(source.displayName, list_);
        item->setData(Qt::UserRole, source.id);
    }
    syncSelection();
}

void SidebarView::syncSelection() {
    const QSignalBlocker blocker(list_);
    const std::optional<QUuid> selected = viewModel_->selectedSourceID();
    list_->clearSelection();
    for (int row = 0; row < list_->count(); ++row)
        if (selected && list_->item(row)->data(Qt::UserRole).toUuid() == *selected)
            list_->setCurrentRow(row);
}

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
