/*
 * Republishes an updater's state as Qt signals. The constructor copies both values, then an
 * observer forwards later changes of the can-check value. The automatic-check copy changes through
 * its setter, which leaves the updater's own flag alone.
 */
#include "model/UpdaterViewModel.h"

namespace qv {

UpdaterViewModel::UpdaterViewModel(QObject* parent)
    : UpdaterViewModel(std::make_unique<NullSoftwareUpdater>(), parent) {}

UpdaterViewModel::UpdaterViewModel(std::unique_ptr<SoftwareUpdater> updater, QObject* parent)
    : QObject(parent), updater_(std::move(updater)) {
    automaticallyChecks_ = updater_->automaticallyChecksForUpdates();
    // The current state at once, then every change as the updater reports it.
    setCanCheckForUpdates(updater_->canCheckForUpdates());
    updater_->setCanCheckObserver([this](bool value) { setCanCheckForUpdates(value); });
}

UpdaterViewModel::~UpdaterViewModel() {
    // The observer captures `this`, and `updater_` outlives this body as a member; an empty
    // observer keeps it from calling into a half-destroyed object.
    updater_->setCanCheckObserver({});
}

QString UpdaterViewModel::updateSourceDomain() const {
    return QString::fromStdString(updater_->updateSourceDomain());
}

void UpdaterViewModel::setAutomaticallyChecks(bool value) {
    automaticallyChecks_ = value;
    Q_EMIT automaticallyChecksChanged();
}

void UpdaterViewModel::setCanCheckForUpdates(bool value) {
    canCheckForUpdates_ = value;
    Q_EMIT canCheckForUpdatesChanged();
}

} // namespace qv
