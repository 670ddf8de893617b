/*
 * Tries opendir and judges a failure by its errno.
 */
#include "platform/FolderAccess.h"

#include <cerrno>
#include <dirent.h>

namespace qv {

bool folderListingRefused(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir) {
        ::closedir(dir);
        return false;
    }
    // A call added before this could overwrite opendir's errno.
    return errno == EACCES || errno == EPERM;
}

} // namespace qv
