#pragma once

// A temporary folder for a test's fixture, removed with everything in it afterwards.

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv::test {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
public:
    // `inMemory` puts the folder on /dev/shm when there is one: fixtures of a few hundred
    // thousand entries are made and removed several times faster there than on disk.
    explicit TempDir(bool inMemory = false) {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        struct stat st {};
        if (inMemory && ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
            ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "qv-scan-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { removeTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view rel) const { return path_ + "/" + std::string(rel); }

private:
    // Removes a tree by walking it with one descriptor at a time, relative to the level
    // above: full paths near the bottom of a very deep tree would make every step cost
    // the whole depth, and a descriptor per level could exceed the process's limit.
    static void removeTree(const std::string& path) {
        struct Level {
            std::string name;
            std::vector<std::string> subfolders;
        };
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        auto list = [](int dirfd) {
            std::vector<std::string> subfolders;
            DIR* d = ::fdopendir(::dup(dirfd));
            if (!d)
                return subfolders;
            while (const struct dirent* e = ::readdir(d)) {
                std::string_view n = e->d_name;
                if (n == "." || n == "..")
                    continue;
                bool isDir = e->d_type == DT_DIR;
                if (e->d_type == DT_UNKNOWN) {
                    struct stat st {};
                    isDir = ::fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
                }
                if (isDir)
                    subfolders.emplace_back(n);
                else
                    ::unlinkat(dirfd, e->d_name, 0);
            }
            ::closedir(d);
            return subfolders;
        };
        std::vector<Level> stack{{"", list(fd)}};
        while (!stack.empty()) {
            Level& top = stack.back();
            if (!top.subfolders.empty()) {
                std::string sub = std::move(top.subfolders.back());
                top.subfolders.pop_back();
                int next = ::openat(fd, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (next < 0)
                    continue;
                ::close(fd);
                fd = next;
                stack.push_back({std::move(sub), list(fd)});
                continue;
            }
            std::string name = std::move(top.name);
            stack.pop_back();
            if (stack.empty())
                break;
            int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = up;
            if (fd < 0)
                return;
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(fd);
        ::rmdir(path.c_str());
    }

    std::string path_;
};

} // namespace qv::test
