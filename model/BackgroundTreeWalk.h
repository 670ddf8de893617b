#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace qv {

class TreeRead;

// Runs a read-only walk of a finished tree off the GUI thread for a model that lives there,
// and hands the model its result there. The walk reads the tree under a TreeRead and lets
// the GUI thread's changes in every few thousand nodes; when one came in, the nodes it
// holds may be gone, so it starts over from the root. A newer walk, a cancel or the end of
// this object drops a walk's result unseen. One walk at a time per object.
//
// A walk fills state of its own (shared with `done`), resets it whenever it starts, and
// holds a strong reference to its tree's root, so the tree lives until the walk is over.
// It must take strong references to the nodes it keeps before it returns true: only then
// are they sure to be alive.
class BackgroundTreeWalk {
public:
    // Asked by the walk before every node whether to go on.
    class Control {
    public:
        bool keepGoing() { return ++visited_ < nextCheck_ || check(); }

    private:
        friend class BackgroundTreeWalk;
        // Nodes between two looks at the tree's lock: a few dozen microseconds of walking,
        // which is as long as a change on the GUI thread may have to wait.
        static constexpr size_t kStride = 1024;

        bool check();
        static size_t nextCheckAfter(size_t visited, size_t budget);

        TreeRead* read_ = nullptr;
        const std::atomic<bool>* cancelled_ = nullptr;
        size_t budget_ = SIZE_MAX;
        size_t visited_ = 0;
        size_t nextCheck_ = kStride;
    };

    // The whole walk from its start: true when it got through, false when its Control said
    // to stop (it is then run again, or dropped).
    using Walk = std::function<bool(Control&)>;

    BackgroundTreeWalk();
    // Drops the walk under way.
    ~BackgroundTreeWalk();
    BackgroundTreeWalk(const BackgroundTreeWalk&) = delete;
    BackgroundTreeWalk& operator=(const BackgroundTreeWalk&) = delete;

    // Runs `walk` on the calling thread, which must be the GUI thread (no lock is taken),
    // as long as it gets through within about `budget` nodes. True when it did; false when it
    // was stopped there.
    static bool runHere(const Walk& walk, size_t budget);

    // Drops the walk under way, then runs `walk` on the worker pool and, once it got through,
    // calls `done` on the GUI thread. This object must live on that thread.
    void start(Walk walk, std::function<void()> done);
    // Drops the walk under way: its `done` is not called.
    void cancel();
    bool isRunning() const { return job_ != nullptr; }

private:
    struct Job;

    static void run(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> job_;
};

} // namespace qv
