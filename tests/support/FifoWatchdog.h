#pragma once

// Runs code that must not block on a FIFO put where a file is expected, and unblocks it
// when it does, so that a fault fails its test instead of hanging the test run.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {

// Makes a FIFO at `path`; false when the file system refuses.
inline bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs `call` here, on the calling thread (widgets may be made in it), and answers whether it
// came back within `patience`. When it did not, a watchdog thread opens every FIFO of
// `fifos` for writing and closes it again until it does: a reader waiting in open() then
// goes on and reads the end of the file.
inline bool finishesWithoutBlocking(const std::vector<std::string>& fifos, const std::function<void()>& call,
                                    std::chrono::milliseconds patience = std::chrono::seconds(3)) {
    std::atomic<bool> done{false};
    std::atomic<bool> unblocked{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (!done) {
            unblocked = true;
            for (const std::string& fifo : fifos) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    call();
    done = true;
    watchdog.join();
    return !unblocked;
}

} // namespace qv::test
