/*
 * Sorts items into placeholder, downloaded or non-cloud; the home folder lookup builds the prefix
 * list that the classification takes as an argument, so classifying reads neither the environment
 * nor the user database.
 */
#include "model/core/CloudStatusDetector.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qv {

CloudStatus CloudStatusDetector::status(uint32_t flags, std::string_view path,
                                        const std::vector<std::string>& cloudPrefixes) const {
    if (flags & kDatalessFlag)
        return CloudStatus::cloudPlaceholder;
    for (const std::string& prefix : cloudPrefixes) {
        // Prefixes from cloudPrefixes end in a slash, so "/home/a/Library/CloudStorage/x" matches,
        // but the CloudStorage folder itself, passed without a trailing slash, does not.
        if (path.starts_with(prefix))
            return CloudStatus::cloudDownloaded;
    }
    return CloudStatus::notApplicable;
}

std::vector<std::string> CloudStatusDetector::cloudPrefixes(std::string_view home) {
    std::string base(home);
    return {base + "/Library/Mobile Documents/", base + "/Library/CloudStorage/"};
}

std::optional<std::string> CloudStatusDetector::homeFolder() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        // getpwuid_r keeps this safe while other threads look users up.
        long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when it has no limit to report, hence the fallback size. The strings in
        // pw point into this buffer, so the path is copied out before it goes.
        std::string buffer(hint > 0 ? size_t(hint) : 16384, '\0');
        struct passwd pw {};
        struct passwd* found = nullptr;
        // A user without an entry also returns 0, with found left null.
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
        if (home.empty())
            return std::nullopt;
    }
    // Runs after the empty test, so a home of "/" becomes "" and still yields
    // "/Library/CloudStorage/".
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return home;
}

std::vector<std::string> CloudStatusDetector::currentUserCloudPrefixes() {
    std::optional<std::string> home = homeFolder();
    return home ? cloudPrefixes(*home) : std::vector<std::string>{};
}

} // namespace qv
