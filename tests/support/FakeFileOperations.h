#pragma once

// A file layer for the window's tests that records what it is asked to do and answers as
// told: success, a failure, or any other outcome for chosen paths, with progress reported
// on the way, and for chosen paths a hold until the test lets go (or a Cancel comes), so a
// test can look at the window while an item is in the works. The calls come from the
// operation's worker thread; everything here is safe to use from both threads.

#include "platform/FileOperations.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv::test {

class FakeFileOperations : public FileOperations {
public:
    struct Call {
        std::string operation; // "trash", "move", "copy" or "evict"
        std::string path;
        std::string destination;
        std::string scanRoot;
        std::thread::id thread;
    };

    // A held call gives up after this long, so a test whose operation never lets go fails
    // instead of hanging.
    static constexpr std::chrono::seconds kHoldLimit{5};

    FileOperationResult moveToTrash(const std::string& path, const FileOperationControl& control) override {
        return record("trash", path, {}, control);
    }
    FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl& control) override {
        return record("move", path, destination, control);
    }
    FileOperationResult copyItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl& control) override {
        return record("copy", path, destination, control);
    }
    FileOperationResult evictItem(const std::string& path) override { return record("evict", path, {}, {}); }
    bool supportsEviction() const override { return canEvict; }
    bool canEvict = true;

    // Set these before an operation starts.
    std::set<std::string> failing;
    std::string failureMessage = "Couldn't do it: Permission denied.";
    // Any outcome for a path, instead of success.
    std::map<std::string, FileOperationResult> answers;
    // Progress reported for a path before it is answered: bytes and entries.
    std::map<std::string, std::pair<int64_t, int64_t>> progress;

    // Calls for `path` wait until release(), or answer "cancelled" once a Cancel comes.
    void holdAt(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    // Lets every held call go on, now and later.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The path of the call now waiting, if any.
    std::string holding() const {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    std::vector<Call> callsSoFar() const {
        std::lock_guard lock(mutex_);
        return calls;
    }

    // Read it once the operation is over (or through callsSoFar() while it runs).
    std::vector<Call> calls;

private:
    FileOperationResult record(std::string operation, const std::string& path, std::string destination,
                               const FileOperationControl& control) {
        std::unique_lock lock(mutex_);
        calls.push_back({std::move(operation), path, std::move(destination), control.scanRoot,
                         std::this_thread::get_id()});
        if (const auto it = progress.find(path); it != progress.end()) {
            lock.unlock();
            control.report(it->second.first, it->second.second);
            lock.lock();
        }
        if (held_.count(path) && !released_) {
            holding_ = path;
            const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
            while (!released_ && !control.isCancelled() && std::chrono::steady_clock::now() < deadline)
                changed_.wait_for(lock, std::chrono::milliseconds(5));
            holding_.clear();
            if (control.isCancelled() && !released_)
                return FileOperationResult::cancelled("It was put back where it was.");
        }
        if (const auto it = answers.find(path); it != answers.end())
            return it->second;
        return failing.count(path) ? FileOperationResult::failure(failureMessage)
                                   : FileOperationResult::success();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> held_;
    bool released_ = false;
    std::string holding_;
};

} // namespace qv::test
