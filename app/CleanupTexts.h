#pragma once

#include "model/FileNode.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

// The texts of the cleanup bar, the confirmation sheets and the reclaimed-space banner.

// "item" for exactly one, "items" otherwise.
QString itemNoun(size_t count);
// "Move 2 items to Trash?"
QString trashSheetTitle(size_t count);
// "Move 1 item to a new location?"
QString moveSheetTitle(size_t count);

// How much space a move to the Trash of `nodes` brings back, telling the user when part of
// it is data another copy on the disk still holds. Bytes of a node inside another given
// node are counted once.
QString reclaimMessage(std::span<const FileNodePtr> nodes);
// "12 MB of data will be transferred." over the nodes' logical sizes, counted once.
QString transferMessage(std::span<const FileNodePtr> nodes);
// A trash sheet row's size: "no extra space" for a node whose data is charged to another.
QString trashSizeLabel(const FileNode& node);
// A move sheet row's size: the logical size.
QString moveSizeLabel(const FileNode& node);

// "No items in cleanup list", or "3 items selected".
QString cleanupStatusText(size_t count);
// The banner after a large move to the Trash.
QString reclaimedBannerText(int64_t bytes);

} // namespace qv
