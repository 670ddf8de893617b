/*
 * Collects reported changes as flags and works them off in one deferred pass per event-loop turn.
 * Each report stores the new value, raises its flag and calls schedule(), which starts a single
 * timer; runPending() then takes the flags and calls the window's actions. Focus changes skip this
 * path and act at once.
 */
#include "app/WindowReactions.h"

#include <QTimer>

namespace qv {

WindowReactions::WindowReactions(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

WindowReactions::~WindowReactions() = default;

void WindowReactions::start(std::optional<QUuid> selectedSourceID, std::optional<int64_t> rootID,
                            std::optional<int64_t> focusID) {
    // Stored before the action runs, so a report of these same values from inside it counts as no
    // change.
    selectedSourceID_ = selectedSourceID;
    rootID_ = rootID;
    focusID_ = focusID;
    shownSelectionID_ = selectedSourceID;
    if (actions_.showSelectedSource)
        actions_.showSelectedSource();
}

void WindowReactions::selectedSourceChanged(std::optional<QUuid> id) {
    if (id == selectedSourceID_)
        return;
    selectedSourceID_ = id;
    showPending_ = true;
    schedule();
}

void WindowReactions::rootChanged(std::optional<int64_t> id) {
    if (id == rootID_)
        return;
    rootID_ = id;
    panelsPending_ = true;
    schedule();
}

void WindowReactions::focusChanged(std::optional<int64_t> id) {
    if (id == focusID_)
        return;
    focusID_ = id;
    if (actions_.focusChanged)
        actions_.focusChanged();
}

void WindowReactions::junkAgesChanged() {
    junkPending_ = true;
    schedule();
}

void WindowReactions::biggestFilesLimitChanged() {
    biggestPending_ = true;
    schedule();
}

void WindowReactions::schedule() {
    if (std::exchange(scheduled_, true))
        return;
    // With this object as the context, Qt drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, &WindowReactions::runPending);
}

void WindowReactions::runPending() {
    // Cleared before any action runs, so a change reported by an action can schedule another pass.
    scheduled_ = false;
    // The selection first: showing a cached tree changes the root at once, and the panels
    // then follow the new root in this same pass.
    if (std::exchange(showPending_, false) && selectedSourceID_ != shownSelectionID_) {
        shownSelectionID_ = selectedSourceID_;
        if (actions_.showSelectedSource)
            actions_.showSelectedSource();
    }
    // All three flags are taken before the refreshes: the early return below then leaves no stale
    // junk or limit request behind, and a flag raised during a refresh survives for the next pass.
    const bool panels = std::exchange(panelsPending_, false);
    const bool junk = std::exchange(junkPending_, false);
    const bool biggest = std::exchange(biggestPending_, false);
    if (panels) {
        if (actions_.refreshPanelsForNewRoot)
            actions_.refreshPanelsForNewRoot();
        return;
    }
    if (junk && actions_.refreshSystemJunk)
        actions_.refreshSystemJunk();
    if (biggest && actions_.refreshBiggestFiles)
        actions_.refreshBiggestFiles();
}

} // namespace qv
