/*
 * Turns counts, byte sums and nodes into the wording of the cleanup sheets, bar and banner. The
 * two message functions drop nodes nested in other given nodes through outermostNodes, then add
 * sizes with satAdd; the titles and status take the count as passed. Trash wording is based on
 * allocated size and move wording on logical size, so the same items can show different figures in
 * the two sheets. The functions share no state and can be called in any order.
 */
#include "app/CleanupTexts.h"

#include "app/CleanupTotals.h"
#include "map/SizeText.h"
#include "model/Saturating.h"

#include <algorithm>

namespace qv {

QString itemNoun(size_t count) {
    return count == 1 ? QStringLiteral("item") : QStringLiteral("items");
}

QString trashSheetTitle(size_t count) {
    return QStringLiteral("Move %1 %2 to Trash?").arg(qulonglong(count)).arg(itemNoun(count));
}

QString moveSheetTitle(size_t count) {
    return QStringLiteral("Move %1 %2 to a new location?").arg(qulonglong(count)).arg(itemNoun(count));
}

QString reclaimMessage(std::span<const FileNodePtr> nodes) {
    // The sharing checks below look only at these outermost nodes, just like the sum.
    const std::vector<FileNodePtr> counted = outermostNodes(nodes);
    int64_t total = 0;
    for (const FileNodePtr& node : counted)
        total = satAdd(total, node->allocatedSize());
    const bool anyShared =
        std::any_of(counted.begin(), counted.end(), [](const FileNodePtr& n) { return n->sharesStorage(); });
    // all_of is true for an empty range, so the empty() test is what keeps a sheet without nodes
    // out of the shared-data message.
    const bool allShared =
        !counted.empty() &&
        std::all_of(counted.begin(), counted.end(), [](const FileNodePtr& n) { return n->sharesStorage(); });
    // Nothing to reclaim is only "shared data" when every item shares its storage; empty
    // files, or a sheet without items, free nothing for a plainer reason.
    if (total == 0 && allShared)
        return QStringLiteral(
            "None of these items free space on their own. Each one holds the same data as "
            "another copy on this disk, so the space only comes back once every copy is gone.");
    // One shared node is enough for this wording: nodes of 4096 and 0 allocated bytes, the second
    // one shared, give a total of 4096 and "up to".
    if (anyShared)
        return QStringLiteral("This will reclaim up to %1. Some of these items hold the same data as another "
                              "copy on this disk; that part of the space only comes back if you delete every "
                              "copy.")
            .arg(byteCountText(total));
    return QStringLiteral("This will reclaim %1 of disk space.").arg(byteCountText(total));
}

QString transferMessage(std::span<const FileNodePtr> nodes) {
    int64_t total = 0;
    for (const FileNodePtr& node : outermostNodes(nodes))
        total = satAdd(total, node->logicalSize());
    return byteCountText(total) + QStringLiteral(" of data will be transferred.");
}

QString trashSizeLabel(const FileNode& node) {
    return allocatedSizeText(node);
}

QString moveSizeLabel(const FileNode& node) {
    return byteCountText(node.logicalSize());
}

QString cleanupStatusText(size_t count) {
    if (count == 0)
        return QStringLiteral("No items in cleanup list");
    return QStringLiteral("%1 %2 selected").arg(qulonglong(count)).arg(itemNoun(count));
}

QString reclaimedBannerText(int64_t bytes) {
    return QStringLiteral("Reclaimed %1. If Quorvane earned its keep, you can buy me a coffee.")
        .arg(byteCountText(bytes));
}

} // namespace qv
