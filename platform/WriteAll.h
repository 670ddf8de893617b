#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

namespace qv {

// Hands all of `size` bytes to `write` (a write(2)-like call that takes data and a size),
// going on after short and interrupted writes. Returns 0, or the errno of the failed write;
// a write that takes nothing would never finish and is EIO.
template <typename Write> int writeAllWith(Write&& write, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Writes all of `size` bytes at the file position of `fd`.
inline int writeAll(int fd, const char* data, size_t size) {
    return writeAllWith([fd](const char* at, size_t n) { return ::write(fd, at, n); }, data, size);
}

// Writes all of `size` bytes at `offset`, leaving the file position alone.
inline int writeAllAt(int fd, const char* data, size_t size, off_t offset) {
    return writeAllWith(
        [fd, &offset](const char* at, size_t n) {
            const ssize_t written = ::pwrite(fd, at, n, offset);
            if (written > 0)
                offset += written;
            return written;
        },
        data, size);
}

} // namespace qv
