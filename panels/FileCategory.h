#pragma once

#include "panels/ExtensionKey.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The kind of a file by its extension. The order is the order of kAllFileCategories.
enum class FileCategory : uint8_t {
    applications,
    photos,
    videos,
    audio,
    documents,
    archives,
    developer,
    system,
    other
};

inline constexpr std::array<FileCategory, 9> kAllFileCategories = {
    FileCategory::applications, FileCategory::photos,    FileCategory::videos,
    FileCategory::audio,        FileCategory::documents, FileCategory::archives,
    FileCategory::developer,    FileCategory::system,    FileCategory::other};

// The case name ("applications", …), also the category's id.
std::string_view rawValue(FileCategory category);
// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<FileCategory> fileCategoryFromRawValue(std::string_view text);

// The category of a lower-case extension without its dot: the table's entry, `other` for an
// empty or unlisted one. Never changes case, never trims.
FileCategory categoryForExtension(std::string_view extension);
// The same for an extension already lower-cased into a key; no allocation.
FileCategory categoryForExtension(const ExtensionKey& key);

// Every (extension, category) pair of the table, built once on first use; 184 entries, no
// extension in two categories.
std::vector<std::pair<std::string_view, FileCategory>> fileCategoryExtensionTable();

} // namespace qv
