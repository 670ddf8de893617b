#pragma once

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

// How one main window follows the models it observes. The window reports every change it
// hears of; this decides what runs and when:
//
// - A change of the selected source is acted on one event-loop turn later (the views
//   finish their update first) by showing the selected source. Any number of changes in
//   one turn make one call, and none when the selection ends the turn where the last call
//   left it (a scan that resets and selects its source again, for instance).
// - A new scan root refreshes the three panels; a change of the junk ages re-classifies
//   System Junk and a change of the limit recomputes Biggest Files. Each walks the whole
//   tree, so each runs at most once per turn, after the turn's changes, reading the models
//   as they are then; a root refresh covers the other two.
// - A change of the focused folder clears the list selection at once when the folder
//   panel is active.
// Values are compared with the last one reported: an assignment of the same value is no
// change.
class WindowReactions : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> showSelectedSource;
        std::function<void()> refreshPanelsForNewRoot;
        std::function<void()> refreshSystemJunk;
        std::function<void()> refreshBiggestFiles;
        // Called at a focus change; the window clears its selection when the folder panel
        // is active.
        std::function<void()> focusChanged;
    };

    explicit WindowReactions(Actions actions, QObject* parent = nullptr);
    ~WindowReactions() override;

    // The window came on screen: shows the selected source once, at once. The values are
    // the ones the window starts from.
    void start(std::optional<QUuid> selectedSourceID, std::optional<int64_t> rootID,
               std::optional<int64_t> focusID);

    void selectedSourceChanged(std::optional<QUuid> id);
    void rootChanged(std::optional<int64_t> id);
    void focusChanged(std::optional<int64_t> id);
    void junkAgesChanged();
    void biggestFilesLimitChanged();

    // Whether deferred work waits for the next turn.
    bool hasPendingWork() const { return scheduled_; }

private:
    void schedule();
    void runPending();

    Actions actions_;
    std::optional<QUuid> selectedSourceID_;
    // The selection the last showSelectedSource() saw.
    std::optional<QUuid> shownSelectionID_;
    std::optional<int64_t> rootID_;
    std::optional<int64_t> focusID_;
    bool showPending_ = false;
    bool panelsPending_ = false;
    bool junkPending_ = false;
    bool biggestPending_ = false;
    bool scheduled_ = false;
};

} // namespace qv
