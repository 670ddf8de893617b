/*
 * Answers questions about source paths from their text alone, normalizing both sides before any
 * comparison.
 */
#include "model/ScanSource.h"

#include "model/core/Paths.h"
#include "platform/ItemPath.h"

namespace qv {

QString displayNameForPath(std::string_view path) {
    const std::string_view name = lastPathComponent(path);
    // The view need not end in a null byte, so its length goes along.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::string lexicallyNormalPath(std::string_view path) {
    return path.empty() ? std::string() : standardizedPath(path);
}

bool scanHoldsFolder(std::string_view root, std::string_view folder,
                     const std::vector<std::string>& mountPoints) {
    if (root.empty() || root.front() != '/' || folder.empty() || folder.front() != '/')
        return false;
    const std::string normalRoot = lexicallyNormalPath(root);
    const std::string normalFolder = lexicallyNormalPath(folder);
    if (!isAtOrUnder(normalFolder, normalRoot))
        return false;
    for (const std::string& point : mountPoints) {
        const std::string normalPoint = lexicallyNormalPath(point);
        // The root's own mount point is passed over, or a scan of a mounted volume would hold
        // nothing. With root "/" and mount point "/Volumes/A", folder "/Volumes/A/x" gives false.
        if (normalPoint != normalRoot && isAtOrUnder(normalPoint, normalRoot) &&
            isAtOrUnder(normalFolder, normalPoint))
            return false;
    }
    return true;
}

} // namespace qv
