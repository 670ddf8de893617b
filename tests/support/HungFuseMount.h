#pragma once

// A file system that stops answering, for tests of what a hung mount does to the program:
// a FUSE mount served by a thread of the test that answers the kernel's first request and
// then takes every request and answers none. A request the server has taken can't be
// interrupted by any signal, not even the end of the process: the thread that made it
// waits until the server answers or goes. Ending the server (abort()) fails the waiting
// requests and unmounts. Needs /dev/fuse and the right to mount (root here); ok() says
// whether it could be made.

#include <linux/fuse.h>
#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv::test {

class HungFuseMount {
public:
    explicit HungFuseMount(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = std::string("no /dev/fuse: ") + std::strerror(errno);
            return;
        }
        const std::string options = "fd=" + std::to_string(fd_) +
                                    ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                    ",group_id=" + std::to_string(::getgid());
        if (::mount("qvhung", mountPoint_.c_str(), "fuse.qvhung", MS_NOSUID | MS_NODEV, options.c_str()) !=
            0) {
            why_ = std::string("mounting is not allowed here: ") + std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        mounted_ = true;
        server_ = std::thread([this] { serve(); });
    }
    ~HungFuseMount() { abort(); }

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    // How many requests the server has taken and left unanswered.
    int heldRequests() const { return held_.load(); }
    bool waitForHeldRequest(std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (held_.load() == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Ends the server: every request still waiting fails, and the mount goes.
    void abort() {
        if (!mounted_)
            return;
        mounted_ = false;
        // Aborting the connection wakes the server's read and fails what waits.
        ::umount2(mountPoint_.c_str(), MNT_DETACH | MNT_FORCE);
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        stopping_ = true;
        ::close(fd_);
        if (server_.joinable())
            server_.join();
    }

private:
    void serve() {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1 << 20));
        while (!stopping_) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < ssize_t(sizeof(fuse_in_header)))
                return;
            const auto* in = reinterpret_cast<const fuse_in_header*>(buffer.data());
            if (in->opcode != FUSE_INIT) {
                ++held_;
                continue;
            }
            struct {
                fuse_out_header header;
                fuse_init_out init;
            } out{};
            out.header.len = sizeof out;
            out.header.unique = in->unique;
            out.init.major = FUSE_KERNEL_VERSION;
            out.init.minor = 31;
            out.init.max_readahead = 65536;
            out.init.max_write = 65536;
            if (::write(fd_, &out, sizeof out) != ssize_t(sizeof out))
                return;
        }
    }

    std::string mountPoint_;
    std::string why_;
    int fd_ = -1;
    bool mounted_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> held_{0};
    std::thread server_;
};

} // namespace qv::test
