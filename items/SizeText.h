#pragma once

#include "model/core/FileNode.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

// Byte counts as every view of the program shows them: decimal units (1 kB = 1000
// bytes) from bytes up to PB, kB without decimals, MB with at most one, GB and larger
// with at most two, trailing zero decimals dropped, zero spelled out ("Zero kB"), never
// the exact byte count. Digits and separators follow the default QLocale. Negative
// counts are shown like their magnitude with a minus sign.
//   0 -> "Zero kB", 1 -> "1 byte", 998 -> "998 bytes", 999 -> "1 kB",
//   1100000 -> "1.1 MB", 1234567890 -> "1.23 GB"
QString byteCountText(int64_t bytes);

// Whether a node's data is stored once and charged to another node: it shares storage and
// has no allocated size of its own.
bool takesNoSpaceOfItsOwn(const FileNode& node);

// A node's size column: "no extra space" for a node that takes no space of its own,
// otherwise the byte count of its allocated size.
QString allocatedSizeText(const FileNode& node);

// The tool tip explaining "no extra space": present exactly when allocatedSizeText says
// so, beginning with the byte count of the node's logical size.
std::optional<QString> sharedStorageExplanation(const FileNode& node);

} // namespace qv
