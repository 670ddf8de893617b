#pragma once

#include "model/BackgroundTreeWalk.h"
#include "model/core/FileNode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

// How a panel model refreshes from the scan root without stalling the window. A small tree
// is walked at once on the GUI thread; a walk that would take longer than a sliver of a frame
// is handed to a worker (BackgroundTreeWalk), and its result is published when it comes
// back; the next refresh of that tree goes to a worker at once. Until then the model keeps what it showed, when that is of the same tree (a refresh
// after a cleanup), or shows nothing, when it is of another tree: no panel mixes two trees.
// GUI thread only.
class PanelRefresh {
public:
    // About a millisecond of walking.
    static constexpr size_t kDefaultForegroundBudget = 32'768;

    struct Steps {
        // The whole walk from the start, into the model's own state (see BackgroundTreeWalk).
        BackgroundTreeWalk::Walk walk;
        // Moves that state into the model and announces it; on the GUI thread.
        std::function<void()> publish;
        // Empties what the model shows, when the walk goes to a worker while it shows a
        // result of another tree.
        std::function<void()> clear;
    };

    // Called whenever isUpdating() changes, after the change (and after a publish).
    explicit PanelRefresh(std::function<void()> updatingChanged);

    // Refreshes from `root` (present). A refresh under way is dropped.
    void start(const FileNodePtr& root, Steps steps);
    // Drops a refresh under way; the model then shows what it publishes itself, of no tree.
    void stop();

    // Whether a refresh runs on a worker; what is shown is then the last result of the same
    // tree, or nothing.
    bool isUpdating() const { return walk_.isRunning(); }

    // How many nodes a refresh walks on the GUI thread before it hands the walk to a worker;
    // 0 sends every refresh to one.
    void setForegroundBudget(size_t nodes) {
        foregroundBudget_ = nodes;
        largeRootID_.reset();
    }

private:
    void setUpdating(bool updating);

    std::function<void()> updatingChanged_;
    BackgroundTreeWalk walk_;
    // The root of the tree the model shows a result of, by id: a reference would keep a
    // replaced tree alive.
    std::optional<int64_t> shownRootID_;
    // The last tree whose walk went to a worker.
    std::optional<int64_t> largeRootID_;
    size_t foregroundBudget_ = kDefaultForegroundBudget;
    bool wasUpdating_ = false;
};

} // namespace qv
