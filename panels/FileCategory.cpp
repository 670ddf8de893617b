/*
 * Maps file extensions to categories and categories to their text ids. Lookups by key or by text
 * end in one hash table, which is built on first use and only read afterwards. Whatever the table
 * does not hold comes back as `other`, so callers always get a category. The text ids are written
 * once, in rawValue(), and the reverse lookup is derived from it.
 */
#include "panels/FileCategory.h"

#include <initializer_list>

namespace qv {

namespace {

using CategoryMap = ExtensionMap<FileCategory, 512>;

// Holds only views and an initializer list, so it serves just while the table is being built; the
// map copies the extension bytes into its own keys.
struct CategoryList {
    FileCategory category;
    std::initializer_list<std::string_view> extensions;
};

// Folder-like formats (photo libraries, projects) are listed too: the categories model
// counts such package folders as single files.
const CategoryMap& extensionMap() {
    // The language runs this initialiser exactly once, even when several threads make the first
    // call together. The 512 slots must stay well above the number of entries: a lookup that
    // misses stops only at an unused slot, and a full table would make it loop forever.
    static const CategoryMap map = [] {
        // An entry added here must be at most 16 bytes long, without its dot. A longer one becomes
        // a too-long key, which find() rejects before looking.
        const CategoryList lists[] = {
            {FileCategory::applications, {"app", "appex", "pkg", "mpkg"}},
            {FileCategory::photos, {"jpg",  "jpeg", "png", "gif",    "heic", "heif", "tiff", "tif", "bmp",
                                    "webp", "raw",  "cr2", "cr3",    "nef",  "arw",  "dng",  "orf", "svg",
                                    "eps",  "ai",   "psd", "sketch", "icns", "ico",  "avif"}},
            {FileCategory::videos,
             {"mov", "mp4", "m4v", "avi", "mkv", "webm", "wmv", "flv", "mpg", "mpeg", "mts", "m2ts", "vob",
              "3gp", "fcpbundle", "imovielibrary"}},
            {FileCategory::audio,
             {"mp3", "m4a", "aac", "wav", "aiff", "aif", "flac", "ogg", "opus", "wma", "mid", "midi",
              "logicx", "band", "als", "caf"}},
            {FileCategory::documents,
             {"pdf",     "doc", "docx", "xls", "xlsx",     "ppt", "pptx", "key",  "pages",
              "numbers", "txt", "rtf",  "md",  "markdown", "csv", "tsv",  "epub", "mobi",
              "odt",     "ods", "odp",  "tex", "eml",      "ics", "vcf",  "note"}},
            {FileCategory::archives,
             {"zip", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar", "dmg", "iso", "img", "sparsebundle",
              "sparseimage", "war", "sit", "sitx", "z", "lz4", "zst"}},
            {FileCategory::developer,
             {"swift",  "m",         "mm",           "h",          "hpp",        "c",     "cc",
              "cpp",    "cs",        "java",         "kt",         "js",         "jsx",   "ts",
              "tsx",    "py",        "rb",           "go",         "rs",         "php",   "sh",
              "zsh",    "bash",      "pl",           "lua",        "sql",        "html",  "htm",
              "css",    "scss",      "json",         "yaml",       "yml",        "toml",  "xml",
              "plist",  "xcodeproj", "xcworkspace",  "playground", "framework",  "a",     "dylib",
              "so",     "o",         "jar",          "class",      "wasm",       "ipynb", "lock",
              "gradle", "pbxproj",   "entitlements", "xcassets",   "storyboard", "xib",   "git"}},
            {FileCategory::system,
             {"log",    "cache",    "db",    "sqlite",      "sqlite3",    "wal",       "shm", "kext",
              "bundle", "prefpane", "saver", "qlgenerator", "mdimporter", "cachedmsg", "tmp", "swap",
              "crash",  "diag",     "spin",  "ips",         "asl",        "savedstate"}},
        };
        CategoryMap built;
        // Lists go in from top to bottom and insert() overwrites an equal key, so an extension
        // entered under two categories would silently end up in the later one.
        for (const CategoryList& list : lists)
            for (std::string_view extension : list.extensions)
                built.insert(extension, list.category);
        return built;
    }();
    return map;
}

} // namespace

std::string_view rawValue(FileCategory category) {
    switch (category) {
    case FileCategory::applications:
        return "applications";
    case FileCategory::photos:
        return "photos";
    case FileCategory::videos:
        return "videos";
    case FileCategory::audio:
        return "audio";
    case FileCategory::documents:
        return "documents";
    case FileCategory::archives:
        return "archives";
    case FileCategory::developer:
        return "developer";
    case FileCategory::system:
        return "system";
    case FileCategory::other:
        return "other";
    }
    // Reached only for a value outside the enumerators, such as one cast from a bad number. With
    // no default case above, the compiler can warn when a new enumerator is not handled.
    return "other";
}

// Searching through rawValue() keeps both directions in step, but a category left out of
// kAllFileCategories would not be found here.
std::optional<FileCategory> fileCategoryFromRawValue(std::string_view text) {
    for (FileCategory category : kAllFileCategories)
        if (rawValue(category) == text)
            return category;
    return std::nullopt;
}

FileCategory categoryForExtension(const ExtensionKey& key) {
    return extensionMap().find(key).value_or(FileCategory::other);
}

// The two overloads differ for capitals: "JPG" as text gives `other`, while ExtensionKey("JPG")
// holds "jpg" and gives `photos`.
FileCategory categoryForExtension(std::string_view extension) {
    // The key lower-cases; a caller's text that is not already lower case is not a table key.
    for (char c : extension)
        if (c >= 'A' && c <= 'Z')
            return FileCategory::other;
    return categoryForExtension(ExtensionKey(extension));
}

std::vector<std::pair<std::string_view, FileCategory>> fileCategoryExtensionTable() {
    std::vector<std::pair<std::string_view, FileCategory>> table;
    // Entries arrive in slot order, which follows the hashes and not the lists above. The views
    // point into the static map's keys, so they stay valid after this function returns.
    extensionMap().forEach(
        [&](std::string_view extension, FileCategory category) { table.emplace_back(extension, category); });
    return table;
}

} // namespace qv
