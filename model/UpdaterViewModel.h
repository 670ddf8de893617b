#pragma once

#include "platform/SoftwareUpdater.h"

#include <QObject>
#include <QString>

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

    // Where updates come from, by domain; empty when this build has no update source, in
    // which case nothing can be checked and the automatic checks can't be turned on.
    QString updateSourceDomain() const;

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
