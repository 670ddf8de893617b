#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The path arithmetic of the whole application, in one place. Paths are the file system's
// raw bytes: every function here works on them as text, keeps the bytes as they are and
// looks nothing up on disk.

// Joins a folder's path and a child's name with exactly one separator. With an empty name,
// the folder's path as the prefix of its entries' paths: "/a" gives "/a/", "/" stays "/".
std::string joinPath(std::string_view parent, std::string_view name);

// The extension of a file name as written (callers change its case): the text after the
// last dot, so "archive.tar.gz" gives "gz". None when the name has no dot, when its last
// dot is its first character (".bashrc" is a hidden name, not an extension) or when it
// ends in a dot ("file."). The one rule for kind labels, icons and categories.
std::string_view pathExtension(std::string_view name);

// The last path component, trailing separators ignored; "/" for the root and for a path
// made only of separators, empty for an empty path. A view into `path` (or of "/"), so the
// path must outlive it.
std::string_view lastPathComponent(std::string_view path);

// `path` split at every "/", empty pieces dropped: "//a///b/" gives "a" and "b", "/" none.
// Views into `path`, which must outlive them.
std::vector<std::string_view> pathComponents(std::string_view path);

// The path with "." components and repeated or trailing separators removed and each ".."
// taking off the component before it (".." at the root stays at the root). Purely
// lexical: symbolic links are not resolved.
std::string standardizedPath(std::string_view path);

// True exactly when the lexically standardized path is "/".
bool isRootPath(const std::string& path);

// A scan root's path as the engines use it: trailing separators dropped, "/" kept.
std::string scanRootPath(std::string_view root);

} // namespace qv
