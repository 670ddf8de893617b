/*
 * Cuts raw-byte paths down to their last component for naming a source, and tidies a path as text.
 */
#include "model/ScanSource.h"

#include "model/ScanEngine.h"

namespace qv {

std::string lastPathComponent(std::string_view path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return path.empty() ? std::string() : std::string("/");
    // For "/a/b//", `end` is 3 and the slash before it is at 2, so the result is "b".
    size_t start = path.find_last_of('/', end);
    start = start == std::string_view::npos ? 0 : start + 1;
    return std::string(path.substr(start, end + 1 - start));
}

QString displayNameForPath(std::string_view path) {
    std::string name = lastPathComponent(path);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::string lexicallyNormalPath(std::string_view path) {
    return path.empty() ? std::string() : standardizedPath(path);
}

} // namespace qv
