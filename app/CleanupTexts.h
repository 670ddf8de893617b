#pragma once

#include "model/core/FileBatch.h"
#include "model/core/FileNode.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

// The texts of the cleanup bar, the confirmation sheets and the reclaimed-space banner.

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
// The sheets' size column headings: the trash sheet shows what comes off the disk, the move
// sheet the data that travels, and the two differ for most files.
QString trashSizeHeading();
QString moveSizeHeading();
// A size cell's tool tip giving both measures ("4 kB of data, 8 kB on disk"); empty when
// they are the same.
QString bothSizesText(const FileNode& node);
// The cleanup bar's totals' tool tips: which size each one adds up, with the other measure
// of the same items when it differs.
QString trashTotalToolTip(int64_t logical, int64_t allocated);
QString transferTotalToolTip(int64_t logical, int64_t allocated);

// Said in the trash sheet when the Trash keeps the items on the volume they take space on.
QString trashKeepsSpaceNote();

// The progress bar of a running batch: "Moving 3 of 12 items… 1.4 GB of 5.2 GB", the item in
// the works counted; the bytes only for a move or copy, which carries data.
QString batchProgressText(FileBatch::Kind kind, size_t itemsDone, size_t itemCount, int64_t bytesDone,
                          int64_t bytesTotal);
// Shown instead while a Cancel waits for the item in the works.
QString batchStoppingText();
// The first line of the alert after a Cancel: how far the operation got.
QString stoppedSummary(FileBatch::Kind kind, size_t done, size_t itemCount);
// Why an item was left as it was after a Cancel.
QString notDoneMessage();

// "No items in cleanup list", or "3 items selected".
QString cleanupStatusText(size_t count);
// The banner after a large move to the Trash.
QString reclaimedBannerText(int64_t bytes);

} // namespace qv
