#pragma once

// Fixtures for the file-operation tests: files with chosen modes and times, a snapshot of a
// tree to compare an item before and after, and children that give up their privileges or
// get a second device.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <ostream>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qv::test {

inline void writeFile(const std::string& path, std::string_view content, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ASSERT_EQ(::close(fd), 0);
}

// All that is left to read of `fd`, which it closes; none for a descriptor that isn't open.
inline std::optional<std::string> readAndClose(int fd) {
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, size_t(n));
    ::close(fd);
    return content;
}

inline std::optional<std::string> readFile(const std::string& path) {
    return readAndClose(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// The folder at `path` opened one component at a time, for paths longer than the kernel
// takes in one call; -1 when it can't be opened.
inline int openFolderAt(const std::string& path) {
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t at = 1; fd >= 0 && at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty())
            continue;
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// The same as writeFile and readFile, for the entry `name` of a folder however deep.
inline void writeFileAt(const std::string& folder, const std::string& name, std::string_view content) {
    const int folderFd = openFolderAt(folder);
    ASSERT_GE(folderFd, 0);
    const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ::close(folderFd);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ASSERT_EQ(::close(fd), 0);
}
inline std::optional<std::string> readFileAt(const std::string& folder, const std::string& name) {
    const int folderFd = openFolderAt(folder);
    if (folderFd < 0)
        return std::nullopt;
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folderFd);
    return readAndClose(fd);
}

inline void makeFolder(const std::string& path, mode_t mode = 0755) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Sets an entry's modification time to a value with nanoseconds, so that a copy that keeps
// only seconds shows.
inline void setTime(const std::string& path, time_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What a tree holds, entry by entry: type and mode, the file's bytes or the link's target,
// the device number of a device, and the modification time to the nanosecond. Access
// times are left out: reading a file for the copy may move them.
struct EntrySnapshot {
    mode_t mode = 0;
    std::string content;
    dev_t device = 0;
    int64_t modified = 0;
    bool operator==(const EntrySnapshot&) const = default;
};
inline void PrintTo(const EntrySnapshot& entry, std::ostream* out) {
    *out << "{mode " << std::oct << entry.mode << std::dec << ", " << entry.content.size() << " bytes \""
         << entry.content.substr(0, 40) << "\", device " << entry.device << ", modified " << entry.modified
         << "}";
}
using TreeSnapshot = std::map<std::string, EntrySnapshot>; // by path inside the item; "" for the item

inline void snapshotInto(const std::string& path, const std::string& relative, TreeSnapshot& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    EntrySnapshot& entry = out[relative];
    entry.mode = st.st_mode;
    entry.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        entry.content = readFile(path).value_or("<unreadable>");
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        entry.content.assign(target, size_t(std::max<ssize_t>(n, 0)));
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        entry.device = st.st_rdev;
    } else if (S_ISDIR(st.st_mode)) {
        // Folder times change as entries are made; take them after the entries.
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                    names.emplace_back(e->d_name);
            ::closedir(d);
        }
        for (const std::string& name : names)
            snapshotInto(path + "/" + name, relative.empty() ? name : relative + "/" + name, out);
    }
}

inline TreeSnapshot snapshot(const std::string& path) {
    TreeSnapshot out;
    snapshotInto(path, "", out);
    return out;
}

// The files of a snapshot with their bytes, and its folders, without the folders' times:
// those move as entries are taken out of them.
inline std::map<std::string, std::string> contentOf(const TreeSnapshot& tree) {
    std::map<std::string, std::string> out;
    for (const auto& [path, entry] : tree)
        out[path] = S_ISDIR(entry.mode) ? "<folder>" : entry.content;
    return out;
}

// An inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) set on an entry until the object goes, so
// that the fixture can be removed afterwards. Only root may set them, and not every file
// system keeps them: `whyNot` then says why it isn't set.
class InodeFlag {
public:
    InodeFlag(std::string path, int flag) : path_(std::move(path)), flag_(flag) {
        if (change(true))
            isSet_ = true;
        else
            whyNot = "the inode flag can't be set on " + path_ + ": " + std::strerror(errno);
    }
    ~InodeFlag() {
        if (isSet_)
            change(false);
    }
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;

    bool isSet() const { return isSet_; }
    std::string whyNot;

private:
    bool change(bool set) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = set ? flags | flag_ : flags & ~flag_;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    std::string path_;
    int flag_;
    bool isSet_ = false;
};

// Fails the process by SIGALRM when a step blocks (a pipe opened for reading waits for a
// writer that never comes), so a regression fails instead of hanging the suite.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
};

// Thrown by a child's body to skip the test with a reason; see runInChild.
struct ChildSkip {
    std::string reason;
};
[[noreturn]] inline void skipChild(std::string reason) {
    throw ChildSkip{std::move(reason)};
}

// Runs `body` in a child process after `prepare` (which returns why it couldn't prepare,
// or nothing). The child's expectations fail the test as usual; a child that could not
// prepare, or whose body called skipChild, makes the test skip with the reason it gave.
inline void runInChild(const std::function<std::optional<std::string>()>& prepare,
                       const std::function<void()>& body) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(60);
        auto skip = [&](const std::string& reason) {
            [[maybe_unused]] ssize_t n = ::write(pipeFds[1], reason.data(), reason.size());
            ::_exit(77);
        };
        if (std::optional<std::string> reason = prepare())
            skip(*reason);
        try {
            body();
        } catch (const ChildSkip& skipped) {
            skip(skipped.reason);
        } catch (const std::exception& error) {
            // Never back into the test runner: the child would go on to run the other tests.
            ADD_FAILURE() << "the child threw: " << error.what();
        } catch (...) {
            ADD_FAILURE() << "the child threw";
        }
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(pipeFds[1]);
    std::string reason;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        reason.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << reason;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "the child died of signal " + std::to_string(WTERMSIG(status))
                                : "the child's expectations failed");
}

// Gives up every capability: root then meets file modes like any owner (tests run as root
// in CI, where nothing would be refused otherwise).
inline std::optional<std::string> dropPrivileges() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capset, &header, data) != 0)
        return "capabilities can't be dropped: " + std::string(strerror(errno));
    return std::nullopt;
}

// A mount namespace of the child's own, in which it may mount what it likes; mounts there
// vanish with the child. Root needs only the namespace; others get a user namespace too.
inline std::optional<std::string> enterMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no mount namespace can be made here: " + std::string(strerror(errno));
        auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "the user namespace can't be set up";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "mounts can't be made private: " + std::string(strerror(errno));
    return std::nullopt;
}

inline std::optional<std::string> mountTmpfs(const std::string& at, const char* options = "size=16m") {
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST)
        return "no mount point: " + std::string(strerror(errno));
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0)
        return "no tmpfs can be mounted: " + std::string(strerror(errno));
    return std::nullopt;
}

// A folder on another device than `near`, for the body of a child: a tmpfs in the child's
// own mount namespace at `near`/other-device, or else a folder on /dev/shm when that is
// another device (removed when the body is done).
struct SecondDevice {
    std::string path;
    bool isPrivateMount = false; // a mount of the child's own: the body may mount more
};

inline void runOnSecondDevice(const std::string& near, const std::function<void(const SecondDevice&)>& body,
                              const char* options = "size=16m") {
    SecondDevice device;
    auto prepare = [&]() -> std::optional<std::string> {
        std::optional<std::string> noNamespace = enterMountNamespace();
        if (!noNamespace) {
            device = {near + "/other-device", true};
            return mountTmpfs(device.path, options);
        }
        struct stat here {
        }, shm{};
        if (::stat(near.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev &&
            ::access("/dev/shm", W_OK) == 0)
            return std::nullopt;
        return "no second device: " + *noNamespace + ", and /dev/shm is not another device";
    };
    runInChild(prepare, [&] {
        if (device.isPrivateMount) {
            body(device);
            return;
        }
        TempDir shared(true);
        device.path = shared.path();
        body(device);
    });
}

} // namespace qv::test
