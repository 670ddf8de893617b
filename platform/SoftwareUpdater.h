#pragma once

#include <functional>
#include <string>

namespace qv {

// What the application needs of a software-update service: whether a check can start now,
// the automatic-check flag the service keeps, and a check the user asked for.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    virtual void checkForUpdates() = 0;
    // Called with every later change of canCheckForUpdates().
    virtual void setCanCheckObserver(std::function<void(bool)> observer) = 0;
    // The domain the service looks for new versions at, as the settings window names it;
    // empty when there is no update source at all.
    virtual std::string updateSourceDomain() const { return {}; }
};

// This build has no update source: nothing can be checked, no check ever runs, and the
// automatic-check flag stays off.
class NullSoftwareUpdater final : public SoftwareUpdater {
public:
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
    void setCanCheckObserver(std::function<void(bool)>) override {}
};

} // namespace qv
