/*
 * Works by looking for "/" and cutting views out of the caller's text; new strings are built only
 * where a path is joined, standardized or trimmed. standardizedPath rests on pathComponents, and
 * isRootPath on standardizedPath, so a change in the splitting reaches all three. scanRootPath
 * stands apart and leaves "." and ".." as they are.
 */
#include "model/core/Paths.h"

#include <vector>

namespace qv {

std::string joinPath(std::string_view parent, std::string_view name) {
    std::string out;
    // An empty parent gets the separator too: "" and "a" give "/a".
    if (parent.empty() || parent.back() != '/') {
        out.reserve(parent.size() + 1 + name.size());
        out.append(parent).push_back('/');
    } else {
        out.reserve(parent.size() + name.size());
        out.append(parent);
    }
    out.append(name);
    return out;
}

std::string_view pathExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

std::string_view lastPathComponent(std::string_view path) {
    const size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return path.empty() ? std::string_view() : std::string_view("/");
    // For "/a/b//", `end` is 3 and the slash before it is at 2, so one character from 3 is taken:
    // "b".
    size_t start = path.find_last_of('/', end);
    start = start == std::string_view::npos ? 0 : start + 1;
    return path.substr(start, end + 1 - start);
}

std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > start)
            components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

std::string standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    // Resolved in place: what is kept never runs ahead of what is read.
    std::vector<std::string_view> parts = pathComponents(path);
    size_t kept = 0;
    for (const std::string_view part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            // A ".." already kept cannot be cancelled by the next one: "a/../../b" becomes "../b",
            // and "../.." stays whole.
            if (kept > 0 && parts[kept - 1] != "..") {
                --kept;
                continue;
            }
            if (absolute)
                continue; // nothing above the root
        }
        parts[kept++] = part;
    }
    parts.resize(kept);
    std::string out;
    out.reserve(path.size());
    for (std::string_view part : parts) {
        if (absolute || !out.empty())
            out.push_back('/');
        out.append(part);
    }
    // Everything cancelled out, as in "a/..", which gives ".", or "/a/..", which gives "/".
    if (out.empty())
        return absolute ? "/" : ".";
    return out;
}

bool isRootPath(const std::string& path) {
    return standardizedPath(path) == "/";
}

std::string scanRootPath(std::string_view root) {
    // Stopping at one character turns "///" into "/"; an empty root stays empty.
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    return std::string(root);
}

} // namespace qv
