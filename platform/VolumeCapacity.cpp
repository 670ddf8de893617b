/*
 * Turns a file system's block counts into total and available bytes, read either in this process
 * with statvfs or from a `stat -f` child whose printed numbers are put back into a statvfs. Both
 * routes end in volumeCapacityFrom, so the arithmetic is the same. If the pipe or the child can't
 * be started, the helper route uses the direct call instead; a child that fails or prints
 * something else gives none.
 */
#include "platform/VolumeCapacity.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());

int64_t bytes(uint64_t blocks, uint64_t blockSize) {
    uint64_t r;
    // Saturates instead of wrapping, so the result always fits the signed type and is never
    // negative.
    if (__builtin_mul_overflow(blocks, blockSize, &r) || r > kMax)
        return std::numeric_limits<int64_t>::max();
    return int64_t(r);
}

} // namespace

VolumeCapacity volumeCapacityFrom(const struct statvfs& fs) {
    // f_frsize is the unit the block counts are in; f_bsize is only the preferred I/O size.
    uint64_t unit = fs.f_frsize ? uint64_t(fs.f_frsize) : uint64_t(fs.f_bsize);
    uint64_t blocks = fs.f_blocks;
    uint64_t freeBlocks = fs.f_bfree;
    uint64_t availBlocks = fs.f_bavail;
    // Used blocks plus what users may still take: the reserve for the superuser is neither.
    uint64_t used = blocks > freeBlocks ? blocks - freeBlocks : 0;
    // With 1000 blocks, 300 free, 250 available and a unit of 4096, 700 are used: the total is 950
    // units (3891200 bytes), the available part 1024000 bytes.
    uint64_t userTotal;
    if (__builtin_add_overflow(used, availBlocks, &userTotal))
        userTotal = std::numeric_limits<uint64_t>::max();
    return {.total = bytes(userTotal, unit), .available = bytes(availBlocks, unit)};
}

std::optional<VolumeCapacity> volumeCapacity(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    return volumeCapacityFrom(fs);
}

std::optional<VolumeCapacity> parseCapacityHelperAnswer(std::string_view answer) {
    uint64_t values[4];
    const char* at = answer.data();
    const char* const end = answer.data() + answer.size();
    for (uint64_t& value : values) {
        while (at < end && *at == ' ')
            ++at;
        // from_chars skips no spaces itself and refuses a sign for an unsigned type, so "-1" or a
        // number past 64 bits ends in none.
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at)
            return std::nullopt;
        at = next;
    }
    while (at < end && (*at == ' ' || *at == '\n'))
        ++at;
    if (at != end || values[0] == 0)
        return std::nullopt;
    struct statvfs fs {};
    fs.f_frsize = values[0];
    fs.f_bsize = values[0];
    fs.f_blocks = values[1];
    fs.f_bfree = values[2];
    fs.f_bavail = values[3];
    // A count the structure cannot hold is no answer.
    if (fs.f_blocks != values[1] || fs.f_bfree != values[2] || fs.f_bavail != values[3])
        return std::nullopt;
    return volumeCapacityFrom(fs);
}

std::optional<VolumeCapacity> volumeCapacityFromHelper(const std::string& path) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return volumeCapacity(path);
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The order must match the indexes parseCapacityHelperAnswer reads: unit, blocks, free,
    // available.
    char format[] = "%S %b %f %a";
    char* const argv[] = {const_cast<char*>("stat"),
                          const_cast<char*>("-f"),
                          const_cast<char*>("-c"),
                          format,
                          const_cast<char*>("--"),
                          const_cast<char*>(path.c_str()),
                          nullptr};
    char locale[] = "LC_ALL=C";
    char* const environment[] = {locale, nullptr};
    pid_t child = -1;
    int spawned = -1;
    for (const char* program : kCapacityHelperPrograms) {
        spawned = ::posix_spawn(&child, program, &actions, nullptr, argv, environment);
        if (spawned == 0)
            break;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return volumeCapacity(path);
    // The parent's copy of the write end must go before the loop below; while it stays open, read
    // never reports the end of the output.
    writing = UniqueFd();

    std::string answer;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(reading.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || answer.size() > 4096)
            break;
        answer.append(buffer, size_t(n));
    }
    int status = 0;
    // The child is reaped before its status is judged, so a failed one leaves no zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return parseCapacityHelperAnswer(answer);
}

} // namespace qv
