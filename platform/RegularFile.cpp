/*
 * Classifies a path and reads whole files under a size cap. The first function judges by path; the
 * second judges the descriptor it then reads from, so its type check and its bytes concern the
 * same file.
 */
#include "platform/RegularFile.h"

#include "platform/UniqueFd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

FileKind fileKindAt(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileKind::absent : FileKind::other;
    return S_ISREG(st.st_mode) ? FileKind::regular : FileKind::other;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t limit) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > limit)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(size_t(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The sum is tested before the append: with a limit of 10 and 8 bytes held, a read of 3
        // gives none.
        if (n < 0 || bytes.size() + size_t(n) > limit)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, size_t(n));
    }
}

} // namespace qv
