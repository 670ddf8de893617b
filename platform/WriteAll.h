#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace qv {

// Writes all of `size` bytes, going on after short and interrupted writes. Returns 0, or the
// errno of the failed write; a write that takes nothing would never finish and is EIO.
inline int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

} // namespace qv
