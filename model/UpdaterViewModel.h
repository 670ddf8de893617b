#pragma once

#include "platform/SoftwareUpdater.h"

#include <QObject>

#include <memory>

namespace qv {

// The update state the menus and the settings window show. Both values announce every
// assignment, also of an unchanged value. GUI thread only.
class UpdaterViewModel : public QObject {
    Q_OBJECT

public:
    // Over this build's updater (which has no update source).
    explicit UpdaterViewModel(QObject* parent = nullptr);
    explicit UpdaterViewModel(std::unique_ptr<SoftwareUpdater> updater, QObject* parent = nullptr);
    ~UpdaterViewModel() override;

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    // Mirrors the updater's automatic-check flag as read at creation; the settings window
    // sets the updater's flag first and then this.
    bool automaticallyChecks() const { return automaticallyChecks_; }
    void setAutomaticallyChecks(bool value);

    SoftwareUpdater& updater() { return *updater_; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksChanged();

private:
    void setCanCheckForUpdates(bool value);

    std::unique_ptr<SoftwareUpdater> updater_;
    bool canCheckForUpdates_ = false;
    bool automaticallyChecks_ = false;
};

} // namespace qv
