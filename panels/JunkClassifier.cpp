/*
 * Finds the entries of a scanned file tree that count as junk and gives each a category and a
 * confidence. A JunkLibrary supplies the folder paths, built either from a library folder or from
 * a home folder. classify resolves those paths to nodes with node and child, then judges the
 * entries directly inside by name, by age, or by membership in the set of orphaned ids.
 * bundleIdentifierFolderNames walks two of the same folders and collects the names shaped like
 * application ids. The tree is only read, and a folder that is not in it contributes nothing.
 */
#include "panels/JunkClassifier.h"

#include "model/core/CloudStatusDetector.h"
#include "model/core/Paths.h"
#include <algorithm>
#include <limits>

namespace qv {

std::string_view rawValue(JunkCategory category) {
    switch (category) {
    case JunkCategory::appLogs:
        return "appLogs";
    case JunkCategory::diagnosticReports:
        return "diagnosticReports";
    case JunkCategory::savedAppState:
        return "savedAppState";
    case JunkCategory::appCaches:
        return "appCaches";
    case JunkCategory::xcodeDerivedData:
        return "xcodeDerivedData";
    case JunkCategory::xcodeDeviceSupport:
        return "xcodeDeviceSupport";
    case JunkCategory::coreSimulatorCaches:
        return "coreSimulatorCaches";
    case JunkCategory::orphanedAppSupport:
        return "orphanedAppSupport";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default label, so
    // compilers can warn about a category left out of it.
    return "appLogs";
}

// Tries each category's rawValue, so the two directions cannot drift apart. The match is exact:
// "appLogs" is found, "AppLogs" is not.
std::optional<JunkCategory> junkCategoryFromRawValue(std::string_view text) {
    for (JunkCategory category : kAllJunkCategories)
        if (rawValue(category) == text)
            return category;
    return std::nullopt;
}

JunkLibrary JunkLibrary::inLibraryFolder(std::string_view library) {
    JunkLibrary folders;
    folders.anchor = std::string(library);
    folders.logs = joinPath(library, "Logs");
    folders.savedApplicationState = joinPath(library, "Saved Application State");
    folders.caches = joinPath(library, "Caches");
    folders.containers = joinPath(library, "Containers");
    folders.developer = joinPath(library, "Developer");
    return folders;
}

// Sets only the anchor, caches and containers; the other folders keep their defaults. An empty
// home returns before the anchor is set, and classify yields nothing for an empty anchor.
JunkLibrary JunkLibrary::forHome(std::string_view home, const char* xdgCacheHome) {
    JunkLibrary folders;
    if (home.empty())
        return folders;
    folders.anchor = std::string(home);
    // A relative value is not a cache folder; the base-directory rules say to ignore it.
    if (xdgCacheHome && xdgCacheHome[0] == '/')
        folders.caches = xdgCacheHome;
    else
        folders.caches = joinPath(home, ".cache");
    folders.containers = joinPath(joinPath(home, ".var"), "app");
    return folders;
}

JunkLibrary JunkLibrary::forCurrentUser() {
    const std::optional<std::string> home = CloudStatusDetector::homeFolder();
    return home ? forHome(*home, std::getenv("XDG_CACHE_HOME")) : JunkLibrary{};
}

// Linear search of the direct children by exact, case-sensitive name; null when none matches.
FileNodePtr JunkClassifier::child(std::string_view name, const FileNode& parent) {
    for (const FileNodePtr& c : parent.children())
        if (c->name() == name)
            return c;
    return {};
}

// Walks down from the root by path components, not by string prefix, so with a root of /home/al
// the path /home/alice is not taken to be inside it. Null when the path lies outside the tree or a
// component is missing on the way.
FileNodePtr JunkClassifier::node(std::string_view path, const FileNodePtr& root) {
    if (!root)
        return {};
    // The components are views, so this string has to outlive them.
    const std::string rootPath = root->url();
    const std::vector<std::string_view> rootComponents = pathComponents(rootPath);
    const std::vector<std::string_view> target = pathComponents(path);
    // A path no deeper than the root can only be the root itself; this also keeps the loop below
    // from reading past the end of target.
    if (rootComponents.size() >= target.size())
        return rootComponents == target ? root : FileNodePtr{};
    for (size_t i = 0; i < rootComponents.size(); ++i)
        if (rootComponents[i] != target[i])
            return {};
    FileNodePtr current = root;
    for (size_t i = rootComponents.size(); i < target.size() && current; ++i)
        current = child(target[i], *current);
    return current;
}

// Whether the text is a decimal integer that fits in int64_t, with an optional single sign and
// nothing else around it.
bool JunkClassifier::isInt64Text(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // Accumulate towards the negative end, which holds one more value than the positive.
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        if (__builtin_mul_overflow(value, int64_t(10), &value) ||
            __builtin_sub_overflow(value, int64_t(c - '0'), &value))
            return false;
    }
    // Without a minus sign the minimum has no positive counterpart: "9223372036854775808"
    // accumulates to it and is rejected, while "-9223372036854775808" is accepted.
    return negative || value != std::numeric_limits<int64_t>::min();
}

// High for a rotated or compressed log, medium for anything else. "app.log.1" splits into "log"
// and "1" and is high; "app.log" and "app.log.old" are medium, and so is "log.1", which has no dot
// before "log".
JunkConfidence JunkClassifier::logConfidence(std::string_view name) {
    if (name.ends_with(".log.gz") || name.ends_with(".log.bz2"))
        return JunkConfidence::high;
    // The last two of the dot-separated parts, empty parts counted (".log.1" has three).
    const size_t lastDot = name.rfind('.');
    // A dot at position 0 must stop here: lastDot - 1 would wrap around and the next search would
    // find the same dot again.
    if (lastDot == std::string_view::npos || lastDot == 0)
        return JunkConfidence::medium;
    const size_t previousDot = name.rfind('.', lastDot - 1);
    if (previousDot == std::string_view::npos)
        return JunkConfidence::medium;
    const std::string_view secondLast = name.substr(previousDot + 1, lastDot - previousDot - 1);
    const std::string_view last = name.substr(lastDot + 1);
    if (secondLast != "log" || last.empty())
        return JunkConfidence::medium;
    return isInt64Text(last) ? JunkConfidence::high : JunkConfidence::medium;
}

JunkConfidence JunkClassifier::logConfidence(const FileNode& node) {
    return logConfidence(node.name());
}

// At least three dot-separated elements, each non-empty, made of ASCII letters, digits, '_' or
// '-', and not starting with a digit. "org.example.App" passes; "example.App", "org..App" and
// "org.7zip.App" do not.
bool JunkClassifier::looksLikeApplicationID(std::string_view name) {
    int elements = 0;
    size_t start = 0;
    for (;;) {
        // For the last element find returns npos, which is clamped to the name's end. A trailing
        // dot leaves one more, empty element, which is refused.
        const size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view element = name.substr(start, dot - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9'))
            return false;
        for (char c : element)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-'))
                return false;
        ++elements;
        if (dot == name.size())
            break;
        start = dot + 1;
    }
    return elements >= 3;
}

// Containers come before caches, and a name present in both folders is returned twice.
std::vector<std::string> JunkClassifier::bundleIdentifierFolderNames(const FileNodePtr& root,
                                                                     const JunkLibrary& library) {
    std::vector<std::string> names;
    if (library.anchor.empty() || !node(library.anchor, root))
        return names;
    for (const std::string* folderPath : {&library.containers, &library.caches}) {
        if (folderPath->empty())
            continue;
        if (FileNodePtr folder = node(*folderPath, root))
            for (const FileNodePtr& entry : folder->children())
                if (looksLikeApplicationID(entry->name()))
                    names.emplace_back(entry->name());
    }
    return names;
}

// Items come out grouped by folder in the order of the blocks below, and within a folder in the
// order of its children. Nothing is classified unless the anchor itself is in the tree.
std::vector<JunkItem> JunkClassifier::classify(const FileNodePtr& root) const {
    std::vector<JunkItem> items;
    if (library.anchor.empty() || !node(library.anchor, root))
        return items;

    // Null for an unset path as well as for one not in the tree, so each block below needs only
    // one test.
    const auto folder = [&](const std::string& path) {
        return path.empty() ? FileNodePtr{} : node(path, root);
    };
    // Older means strictly older; a node without a date is never old.
    const auto isOlder = [&](const FileNode& n, double maxAge) {
        const std::optional<Timestamp> date = n.modificationDate();
        return date && now - *date > maxAge;
    };
    // Only an application id can name an application that is gone.
    const auto isOrphaned = [&](std::string_view name) {
        // The shape test comes before the lookup, so a plain folder name such as "fonts" is never
        // orphaned, even if the set holds it.
        return !orphanedBundleIDs.empty() && looksLikeApplicationID(name) && orphanedBundleIDs.contains(name);
    };
    const auto add = [&](const FileNodePtr& n, JunkCategory category, JunkConfidence confidence) {
        items.push_back({n, category, confidence});
    };
    // Accepts a null parent, so the result of child can be passed in unchecked.
    const auto addEvery = [&](const FileNodePtr& parent, JunkCategory category, JunkConfidence confidence) {
        if (parent)
            for (const FileNodePtr& entry : parent->children())
                add(entry, category, confidence);
    };

    // The reports folder sits among the logs and gives its entries at its place.
    if (FileNodePtr logs = folder(library.logs)) {
        for (const FileNodePtr& entry : logs->children()) {
            if (entry->name() != "DiagnosticReports") {
                add(entry, JunkCategory::appLogs, logConfidence(*entry));
                continue;
            }
            for (const FileNodePtr& report : entry->children())
                add(report, JunkCategory::diagnosticReports,
                    isOlder(*report, diagnosticReportsMaxAge) ? JunkConfidence::high
                                                              : JunkConfidence::medium);
        }
    }

    if (FileNodePtr saved = folder(library.savedApplicationState))
        for (const FileNodePtr& entry : saved->children())
            if (entry->name().ends_with(".savedState"))
                add(entry, JunkCategory::savedAppState, JunkConfidence::high);

    if (FileNodePtr caches = folder(library.caches)) {
        for (const FileNodePtr& entry : caches->children()) {
            // Orphaned is tested first and regardless of age, so a cache folder gives at most one
            // item here; one that is neither orphaned nor old gives none.
            if (isOrphaned(entry->name()))
                add(entry, JunkCategory::orphanedAppSupport, JunkConfidence::orphaned);
            else if (isOlder(*entry, cachesDerivedDataMaxAge))
                add(entry, JunkCategory::appCaches, JunkConfidence::medium);
        }
    }

    if (FileNodePtr containers = folder(library.containers))
        for (const FileNodePtr& entry : containers->children())
            if (isOrphaned(entry->name()))
                add(entry, JunkCategory::orphanedAppSupport, JunkConfidence::orphaned);

    if (FileNodePtr developer = folder(library.developer)) {
        if (FileNodePtr xcode = child("Xcode", *developer)) {
            if (FileNodePtr derived = child("DerivedData", *xcode))
                for (const FileNodePtr& entry : derived->children())
                    if (isOlder(*entry, cachesDerivedDataMaxAge))
                        add(entry, JunkCategory::xcodeDerivedData, JunkConfidence::medium);
            // These folders are taken whole, without the age test that DerivedData entries must
            // pass.
            for (std::string_view support :
                 {"iOS DeviceSupport", "watchOS DeviceSupport", "tvOS DeviceSupport"})
                addEvery(child(support, *xcode), JunkCategory::xcodeDeviceSupport, JunkConfidence::medium);
        }
        if (FileNodePtr simulator = child("CoreSimulator", *developer))
            addEvery(child("Caches", *simulator), JunkCategory::coreSimulatorCaches, JunkConfidence::high);
    }
    return items;
}

} // namespace qv
