#pragma once

// Small pieces the benchmark programs share.

#include "model/core/FileNode.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// Iterative, so a deep tree cannot exhaust the stack.
inline uint64_t countNodes(const FileNode& root) {
    uint64_t count = 0;
    std::vector<const FileNode*> stack{&root};
    while (!stack.empty()) {
        const FileNode* n = stack.back();
        stack.pop_back();
        ++count;
        for (const FileNodePtr& c : n->children())
            stack.push_back(c.get());
    }
    return count;
}

// The process's resident set now (VmRSS), not its high-water mark: memory that a freed tree
// left behind, or that leaks, shows here after the peak has passed. 0 when unreadable.
inline long residentKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

// The process's peak resident set so far.
inline long peakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

} // namespace qv::bench
