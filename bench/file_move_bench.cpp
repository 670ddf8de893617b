// Moves across file systems beside the shell's way of doing the same, in one run: a large
// file and a folder of many files, from one file system (by default the memory-backed
// /dev/shm) to another (by default /tmp, on the system disk), each move as the file layer
// does it and as `cp -a SRC DST && sync DST && rm -rf SRC` does it, the two in turn.
//
//     file_move_bench [--from DIR] [--to DIR] [--runs N] [--mib N] [--files N]
//
// Both sides end with the copy on the disk and the original gone: the shell's line syncs
// the copied file (for the single file) or the copy's file system (`sync -f`, for the
// folder), as the layer does. The data is random, not sparse, so no side gains from holes
// or compression. Each run starts from a fresh original and from a destination whose file
// system has nothing left to write. Prints each run, the medians, their ratio and the
// median of the ratios of the pairs, and the load of the machine before and after.

#include "platform/FileMover.h"

#include "BenchTiming.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using qv::bench::Clock;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "file_move_bench: %s\n", what.c_str());
    std::exit(1);
}

// Random-looking bytes, different in every block: xorshift64*, seeded per file.
void writeRandomFile(const std::string& path, uint64_t size, uint64_t seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("can't make " + path + ": " + std::strerror(errno));
    std::vector<uint64_t> block(size_t(1) << 17); // 1 MiB
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint64_t done = 0; done < size;) {
        for (uint64_t& word : block) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 0x2545F4914F6CDD1Dull;
        }
        const size_t n = size_t(std::min<uint64_t>(size - done, block.size() * sizeof(uint64_t)));
        if (::write(fd, block.data(), n) != ssize_t(n))
            fail("can't write " + path + ": " + std::strerror(errno));
        done += n;
    }
    ::close(fd);
}

int runShell(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
        fail("can't start /bin/sh");
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void removeAll(const std::string& path) {
    runShell("rm -rf \"$1\"", {path});
}

// Writes out what the file system holding `folder` still has to write, so that the next
// run doesn't pay for the last one.
void settle(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

std::string load() {
    double averages[3] = {};
    if (::getloadavg(averages, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", averages[0], averages[1], averages[2]);
    return text;
}

struct Kind {
    std::string label;
    std::function<void(const std::string&)> make; // makes the original at the path
    std::string shellLine;
};

} // namespace

int main(int argc, char** argv) {
    std::string from = "/dev/shm";
    std::string to = "/tmp";
    int runs = 5;
    uint64_t mib = 1024;
    int files = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--from")
            from = argv[i + 1];
        else if (option == "--to")
            to = argv[i + 1];
        else if (option == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (option == "--mib")
            mib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--files")
            files = std::atoi(argv[i + 1]);
        else
            fail("unknown option " + option);
    }
    struct stat fromStatus {
    }, toStatus{};
    if (::stat(from.c_str(), &fromStatus) != 0 || ::stat(to.c_str(), &toStatus) != 0)
        fail("the folders must exist");
    if (fromStatus.st_dev == toStatus.st_dev)
        fail(from + " and " + to + " are on one file system");
    std::string source = from + "/qv-move-bench-XXXXXX";
    std::string target = to + "/qv-move-bench-XXXXXX";
    if (!::mkdtemp(source.data()) || !::mkdtemp(target.data()))
        fail("can't make the benchmark's folders");

    const uint64_t bytes = mib << 20;
    const std::vector<Kind> kinds = {
        {std::to_string(mib) + " MiB file", [&](const std::string& path) { writeRandomFile(path, bytes, 1); },
         "cp -a \"$1\" \"$2\" && sync \"$2\" && rm -rf \"$1\""},
        {std::to_string(mib) + " MiB folder of " + std::to_string(files) + " files",
         [&](const std::string& path) {
             if (::mkdir(path.c_str(), 0755) != 0)
                 fail("can't make " + path);
             for (int i = 0; i < files; ++i) {
                 // Ten files to a subfolder, as a real tree has them.
                 const std::string folder = path + "/" + std::to_string(i / 10);
                 if (i % 10 == 0 && ::mkdir(folder.c_str(), 0755) != 0)
                     fail("can't make " + folder);
                 writeRandomFile(folder + "/" + std::to_string(i), bytes / uint64_t(files), uint64_t(i) + 2);
             }
         },
         "cp -a \"$1\" \"$2\" && sync -f \"$2\" && rm -rf \"$1\""},
    };

    std::printf("moving from %s to %s, %d runs of each, in turn; load before: %s\n", from.c_str(), to.c_str(),
                runs, load().c_str());
    const qv::FileMover mover;
    for (const Kind& kind : kinds) {
        std::vector<double> ours, shell, ratios;
        const std::string original = source + "/item";
        const std::string moved = target + "/item";
        auto timeOne = [&](bool isOurs) {
            kind.make(original);
            settle(source);
            settle(target);
            const Clock::time_point start = Clock::now();
            if (isOurs) {
                const qv::FileOperationResult result = mover.moveItem(original, moved);
                if (!result.succeeded())
                    fail("the move failed: " + result.message);
            } else if (runShell(kind.shellLine, {original, moved}) != 0) {
                fail("the shell's move failed");
            }
            const double seconds = qv::bench::msSince(start) / 1000;
            struct stat gone {};
            if (::lstat(original.c_str(), &gone) == 0)
                fail("the original is still there");
            removeAll(moved);
            return seconds;
        };
        for (int run = 0; run < runs; ++run) {
            // Which goes first alternates, so that neither always meets the other's
            // leftovers.
            double a = 0, b = 0;
            if (run % 2 == 0) {
                a = timeOne(true);
                b = timeOne(false);
            } else {
                b = timeOne(false);
                a = timeOne(true);
            }
            ours.push_back(a);
            shell.push_back(b);
            ratios.push_back(a / b);
            std::printf("  %s, run %d: layer %.3f s, shell %.3f s, ratio %.2f\n", kind.label.c_str(), run + 1,
                        a, b, a / b);
            std::fflush(stdout);
        }
        const double oursMedian = qv::bench::median(ours);
        const double shellMedian = qv::bench::median(shell);
        std::printf("%s: layer median %.3f s, `%s` median %.3f s, ratio of medians %.2f, median ratio %.2f\n",
                    kind.label.c_str(), oursMedian, kind.shellLine.c_str(), shellMedian,
                    oursMedian / shellMedian, qv::bench::median(ratios));
    }
    std::printf("load after: %s\n", load().c_str());
    removeAll(source);
    removeAll(target);
    return 0;
}
