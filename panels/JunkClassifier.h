#pragma once

#include "model/core/FileNode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qv {

// The kind of a junk finding; the order is the order of the System Junk panel's sections.
enum class JunkCategory : uint8_t {
    appLogs,
    diagnosticReports,
    savedAppState,
    appCaches,
    xcodeDerivedData,
    xcodeDeviceSupport,
    coreSimulatorCaches,
    orphanedAppSupport,
};

inline constexpr std::array<JunkCategory, 8> kAllJunkCategories = {JunkCategory::appLogs,
                                                                   JunkCategory::diagnosticReports,
                                                                   JunkCategory::savedAppState,
                                                                   JunkCategory::appCaches,
                                                                   JunkCategory::xcodeDerivedData,
                                                                   JunkCategory::xcodeDeviceSupport,
                                                                   JunkCategory::coreSimulatorCaches,
                                                                   JunkCategory::orphanedAppSupport};

// The case name ("appLogs", …), also the category's id.
std::string_view rawValue(JunkCategory category);
// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<JunkCategory> junkCategoryFromRawValue(std::string_view text);

// How safe a finding is to remove, safest first: `high` (very safe), `medium` (the owner
// rebuilds it at some cost), `orphaned` (left by an application that is gone; to be reviewed).
// Ordered by declaration.
enum class JunkConfidence : uint8_t { high, medium, orphaned };

// A set of names that can be asked with a string_view, without making a string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

struct JunkItem {
    FileNodePtr node;
    JunkCategory category = JunkCategory::appLogs;
    JunkConfidence confidence = JunkConfidence::medium;
};

// Where the folders of the user's library that the rules read lie, as absolute raw paths.
// The rules name them after their place in a "Library" folder ("Logs", "Caches",
// "Containers", …). A folder left empty has no counterpart on this system and its rules
// find nothing, like a folder that does not exist.
//
// `anchor` stands for the library as a whole: nothing is found unless the scanned tree holds
// it, so a scan of one of its folders on its own (a cache folder, say) finds nothing, as a
// scan rooted inside the library does.
struct JunkLibrary {
    std::string anchor;
    std::string logs;                  // "Logs", with its "DiagnosticReports"
    std::string savedApplicationState; // "Saved Application State"
    std::string caches;                // "Caches"
    std::string containers;            // "Containers": one data folder per sandboxed application
    std::string developer;             // "Developer", with "Xcode" and "CoreSimulator"

    // Every folder in its place under one library folder, which is also the anchor.
    static JunkLibrary inLibraryFolder(std::string_view library);
    // This system's user library under `home`: the caches are `xdgCacheHome` when it is an
    // absolute path, else home/.cache; the application data folders are home/.var/app, one
    // folder per sandboxed application named by its id; the home folder is the anchor. The
    // other folders have no counterpart here.
    static JunkLibrary forHome(std::string_view home, const char* xdgCacheHome);
    // forHome with the current user's home folder and $XDG_CACHE_HOME; nothing when there is
    // no home folder.
    static JunkLibrary forCurrentUser();
};

// Finds the removable items of the user's library in a scanned tree and tiers them. Reads
// only the tree (direct children of the fixed folders, never deeper) and what it is given;
// GUI thread, like every reader of a tree.
struct JunkClassifier {
    JunkLibrary library;
    // The reference time of every age in one run, in seconds since 1970.
    Timestamp now = 0;
    // A diagnostic report older than this (seconds) is `high`, else `medium`.
    double diagnosticReportsMaxAge = 0;
    // A cache entry or derived-data folder is listed only when older than this (seconds).
    double cachesDerivedDataMaxAge = 0;
    // Application ids no installed application claims.
    NameSet orphanedBundleIDs;

    // Every finding, in rule order and within a folder in the stored order of its children.
    std::vector<JunkItem> classify(const FileNodePtr& root) const;

    // The names of the entries of the containers folder, then of the caches folder, that are
    // application ids, in stored order; a name in both is listed twice. Only these can be
    // orphans: every other cache entry goes by its age alone.
    static std::vector<std::string> bundleIdentifierFolderNames(const FileNodePtr& root,
                                                                const JunkLibrary& library);
    // `high` for a rotated or compressed log ("system.log.0", "app.log.gz"), else `medium`.
    static JunkConfidence logConfidence(const FileNode& node);
    static JunkConfidence logConfidence(std::string_view name);
    // A reverse-DNS application id: at least three elements joined by ".", each made of ASCII
    // letters, digits, "_" and "-" and not starting with a digit ("org.gnome.Maps"). A looser
    // test (a letter first and a dot somewhere) also takes in the caches of every installed
    // tool ("gstreamer-1.0", "gegl-0.4", "icon-cache.kcache"), which no application id names,
    // so each would pass for the leftover of an application that is gone.
    static bool looksLikeApplicationID(std::string_view name);
    // The node standing at the absolute `path` in the tree under `root`, if the tree holds it:
    // the root itself for the root's own path, none for a path above or beside the root.
    // Components compare as raw bytes.
    static FileNodePtr node(std::string_view path, const FileNodePtr& root);
    // The first child, in stored order, whose name has exactly these bytes.
    static FileNodePtr child(std::string_view name, const FileNode& parent);
    // Whether the text is a whole decimal 64-bit integer: an optional "+" or "-", then one or
    // more digits 0-9 and nothing else, within the signed 64-bit range.
    static bool isInt64Text(std::string_view text);
};

} // namespace qv
