#include "model/ScanSource.h"

#include "model/core/ScanEngine.h"

namespace qv {

std::string lastPathComponent(std::string_view path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return path.empty() ? std::string() : std::string("/");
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

namespace {

// Whether normal path `upper` is `lower` or one of the folders above it.
bool isAtOrAbove(std::string_view upper, std::string_view lower) {
    if (upper == "/" || upper == lower)
        return true;
    return lower.size() > upper.size() && lower.starts_with(upper) && lower[upper.size()] == '/';
}

} // namespace

bool scanHoldsFolder(std::string_view root, std::string_view folder,
                     const std::vector<std::string>& mountPoints) {
    if (root.empty() || root.front() != '/' || folder.empty() || folder.front() != '/')
        return false;
    const std::string normalRoot = lexicallyNormalPath(root);
    const std::string normalFolder = lexicallyNormalPath(folder);
    if (!isAtOrAbove(normalRoot, normalFolder))
        return false;
    for (const std::string& point : mountPoints) {
        const std::string normalPoint = lexicallyNormalPath(point);
        if (normalPoint != normalRoot && isAtOrAbove(normalRoot, normalPoint) &&
            isAtOrAbove(normalPoint, normalFolder))
            return false;
    }
    return true;
}

} // namespace qv
