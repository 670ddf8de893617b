#pragma once

// The folder a benchmark is pointed at, as the application would hold it.

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qv::bench {

// An absolute path without a trailing separator, bytes kept as given.
inline std::string absolutePath(std::string path) {
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE)
                return path;
            cwd.resize(cwd.size() * 2);
        }
        std::string base = cwd.data();
        path = base == "/" ? "/" + path : base + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace qv::bench
