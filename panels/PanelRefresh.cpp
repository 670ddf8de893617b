#include "panels/PanelRefresh.h"

namespace qv {

PanelRefresh::PanelRefresh(std::function<void()> updatingChanged)
    : updatingChanged_(std::move(updatingChanged)) {}

void PanelRefresh::start(const FileNodePtr& root, Steps steps) {
    walk_.cancel();
    const int64_t rootID = root->id();
    // A tree that needed a worker before needs one again: the try here would be time lost
    // at every refresh after a cleanup.
    const bool isKnownLarge = largeRootID_ == rootID;
    if (!isKnownLarge && BackgroundTreeWalk::runHere(steps.walk, foregroundBudget_)) {
        shownRootID_ = rootID;
        steps.publish();
        setUpdating(false);
        return;
    }
    largeRootID_ = rootID;
    walk_.start(std::move(steps.walk), [this, publish = std::move(steps.publish)] {
        publish();
        setUpdating(false);
    });
    // Once the walk is under way, so that whoever hears of the emptied result already finds
    // the model updating.
    if (shownRootID_ != rootID) {
        shownRootID_ = rootID;
        steps.clear();
    }
    setUpdating(true);
}

void PanelRefresh::stop() {
    walk_.cancel();
    shownRootID_.reset();
    setUpdating(false);
}

void PanelRefresh::setUpdating(bool updating) {
    if (wasUpdating_ == updating)
        return;
    wasUpdating_ = updating;
    if (updatingChanged_)
        updatingChanged_();
}

} // namespace qv
