#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qv {

// What stands at a path, links followed: nothing, a regular file, or something else (a
// FIFO, a folder, a socket, a device, or a path the system refuses to say anything about).
enum class FileKind { absent, regular, other };

// Asks without opening anything, so a FIFO put where a file is expected can't hold the
// caller up; a path below something that is not a folder is absent.
FileKind fileKindAt(const std::string& path);

// The whole content of the file at `path` when it is a regular file of at most `limit`
// bytes; none otherwise (also for a file that grows past the limit while it is read). Opened
// without blocking and checked on its descriptor, so nothing swapped in can stall the read.
std::optional<std::string> readRegularFile(const std::string& path, size_t limit);

} // namespace qv
