/*
 * Builds the translated sentences, labels and tool tips that the cleanup bar, the confirmation
 * sheets, the progress bar and the stop alert show. The functions keep no state, so each result
 * depends on its arguments and the installed translation. Where a list of nodes is summed, it is
 * first reduced to its outermost nodes, so a folder and a file inside it do not count twice. Texts
 * about the Trash use allocated sizes, while those about moving or copying use logical sizes.
 * Singular and plural are separate translatable strings, chosen by comparing the count with 1.
 */
#include "app/CleanupTexts.h"

#include "app/CleanupTotals.h"
#include "items/SizeText.h"
#include "model/core/Saturating.h"

#include <QCoreApplication>

#include <algorithm>

namespace qv {

// Zero takes the plural form, so an empty sheet reads "Move 0 items to Trash?".
QString trashSheetTitle(size_t count) {
    return (count == 1 ? QCoreApplication::translate("CleanupTexts", "Move %1 item to Trash?")
                       : QCoreApplication::translate("CleanupTexts", "Move %1 items to Trash?"))
        .arg(qulonglong(count));
}

QString moveSheetTitle(size_t count) {
    return (count == 1 ? QCoreApplication::translate("CleanupTexts", "Move %1 item to a new location?")
                       : QCoreApplication::translate("CleanupTexts", "Move %1 items to a new location?"))
        .arg(qulonglong(count));
}

// Picks one of three sentences from the saturated sum of allocated sizes and from how many of the
// counted nodes share storage. With a 10 MB folder and a 3 MB file inside it, only the folder is
// counted, so the total is 10 MB, not 13 MB.
QString reclaimMessage(std::span<const FileNodePtr> nodes) {
    const std::vector<FileNodePtr> counted = outermostNodes(nodes);
    int64_t total = 0;
    for (const FileNodePtr& node : counted)
        total = satAdd(total, node->allocatedSize());
    const bool anyShared =
        std::any_of(counted.begin(), counted.end(), [](const FileNodePtr& n) { return n->sharesStorage(); });
    // The empty check is needed because all_of is true for an empty range; without it, a sheet
    // with no items would claim that its items hold shared data.
    const bool allShared =
        !counted.empty() &&
        std::all_of(counted.begin(), counted.end(), [](const FileNodePtr& n) { return n->sharesStorage(); });
    // Nothing to reclaim is only "shared data" when every item shares its storage; empty
    // files, or a sheet without items, free nothing for a plainer reason.
    if (total == 0 && allShared)
        return QCoreApplication::translate(
            "CleanupTexts",
            "None of these items free space on their own. Each one holds the same data as "
            "another copy on this disk, so the space only comes back once every copy is gone.");
    // One sharing node is enough to turn the figure into an upper bound. This branch also takes a
    // total of zero when only some nodes share storage, for example one shared node and one empty
    // file.
    if (anyShared)
        return QCoreApplication::translate(
                   "CleanupTexts",
                   "This will reclaim up to %1. Some of these items hold the same data as another "
                   "copy on this disk; that part of the space only comes back if you delete every "
                   "copy.")
            .arg(byteCountText(total));
    return QCoreApplication::translate("CleanupTexts", "This will reclaim %1 of disk space.")
        .arg(byteCountText(total));
}

// Shared storage plays no part here: the sum is of logical sizes, so a node that would free
// nothing in the Trash still adds its full data size.
QString transferMessage(std::span<const FileNodePtr> nodes) {
    int64_t total = 0;
    for (const FileNodePtr& node : outermostNodes(nodes))
        total = satAdd(total, node->logicalSize());
    return QCoreApplication::translate("CleanupTexts", "%1 of data will be transferred.")
        .arg(byteCountText(total));
}

// Passes the node itself rather than a byte count, because the text can depend on more than the
// number, as with data charged to another node.
QString trashSizeLabel(const FileNode& node) {
    return allocatedSizeText(node);
}

QString moveSizeLabel(const FileNode& node) {
    return byteCountText(node.logicalSize());
}

QString trashKeepsSpaceNote() {
    return QCoreApplication::translate("CleanupTexts", "The space comes back when the Trash is emptied.");
}

QString batchProgressText(FileBatch::Kind kind, size_t itemsDone, size_t itemCount, int64_t bytesDone,
                          int64_t bytesTotal) {
    // Counts the item in the works: 2 done of 12 gives 3. The cap matters once all are done, when
    // 12 done would otherwise give 13 of 12.
    const size_t current = std::min(itemsDone + 1, itemCount);
    const QString items = itemCount == 1 ? QCoreApplication::translate("CleanupTexts", "1 item")
                                         : QCoreApplication::translate("CleanupTexts", "%1 of %2 items")
                                               .arg(qulonglong(current))
                                               .arg(qulonglong(itemCount));
    QString text;
    // Trash and evict return their finished sentence here, so they never get a byte figure; move
    // and copy break out to have it appended below.
    switch (kind) {
    case FileBatch::Kind::trash:
        return QCoreApplication::translate("CleanupTexts", "Moving %1 to the Trash\u2026").arg(items);
    case FileBatch::Kind::evict:
        return QCoreApplication::translate("CleanupTexts", "Removing the download of %1\u2026").arg(items);
    case FileBatch::Kind::move:
        text = QCoreApplication::translate("CleanupTexts", "Moving %1\u2026").arg(items);
        break;
    case FileBatch::Kind::copy:
        text = QCoreApplication::translate("CleanupTexts", "Copying %1\u2026").arg(items);
        break;
    }
    // A total of zero leaves the byte part out, as for a batch of empty files. The minimum keeps
    // the text from showing more bytes done than the total.
    if (bytesTotal > 0)
        text += u' ' + QCoreApplication::translate("CleanupTexts", "%1 of %2")
                           .arg(byteCountText(std::min(bytesDone, bytesTotal)), byteCountText(bytesTotal));
    return text;
}

QString batchStoppingText() {
    return QCoreApplication::translate("CleanupTexts", "Stopping once the current item is done\u2026");
}

// The plural follows the batch size, not the number done, so one finished item out of five reads
// "1 of 5 items", and none out of one reads "0 of 1 item".
QString stoppedSummary(FileBatch::Kind kind, size_t done, size_t itemCount) {
    const QString counts = (itemCount == 1 ? QCoreApplication::translate("CleanupTexts", "%1 of %2 item")
                                           : QCoreApplication::translate("CleanupTexts", "%1 of %2 items"))
                               .arg(qulonglong(done))
                               .arg(qulonglong(itemCount));
    switch (kind) {
    case FileBatch::Kind::trash:
        return QCoreApplication::translate(
                   "CleanupTexts", "Stopped after moving %1 to the Trash. The others are where they were:")
            .arg(counts);
    case FileBatch::Kind::move:
        return QCoreApplication::translate("CleanupTexts",
                                           "Stopped after moving %1. The others are where they were:")
            .arg(counts);
    case FileBatch::Kind::copy:
        return QCoreApplication::translate("CleanupTexts",
                                           "Stopped after copying %1. The others were not copied:")
            .arg(counts);
    case FileBatch::Kind::evict:
        return QCoreApplication::translate(
                   "CleanupTexts", "Stopped after removing the download of %1. The others were left alone:")
            .arg(counts);
    }
    // Reached only if `kind` holds none of the four values handled above; the summary is then a
    // null string.
    return {};
}

QString notDoneMessage() {
    return QCoreApplication::translate("CleanupTexts", "Left as it was: the operation was stopped.");
}

QString trashSizeHeading() {
    return QCoreApplication::translate("CleanupTexts", "Size on Disk");
}

QString moveSizeHeading() {
    return QCoreApplication::translate("CleanupTexts", "Data Size");
}

QString bothSizesText(const FileNode& node) {
    // Compares exact byte counts, not the formatted texts, so two sizes that round to the same
    // text still produce a tool tip.
    if (node.logicalSize() == node.allocatedSize())
        return {};
    return QCoreApplication::translate("CleanupTexts", "%1 of data, %2 on disk")
        .arg(byteCountText(node.logicalSize()), allocatedSizeText(node));
}

QString trashTotalToolTip(int64_t logical, int64_t allocated) {
    QString tip = QCoreApplication::translate("CleanupTexts", "The space these items take on disk");
    if (logical != allocated)
        tip +=
            u' ' +
            QCoreApplication::translate("CleanupTexts", "(they hold %1 of data)").arg(byteCountText(logical));
    return tip;
}

QString transferTotalToolTip(int64_t logical, int64_t allocated) {
    QString tip = QCoreApplication::translate("CleanupTexts", "The data these items hold");
    // The mirror of the trash tool tip: here the logical size is the figure being explained, so
    // the allocated size is the one added in parentheses.
    if (logical != allocated)
        tip += u' ' + QCoreApplication::translate("CleanupTexts", "(on disk they take %1)")
                          .arg(byteCountText(allocated));
    return tip;
}

QString cleanupStatusText(size_t count) {
    // Zero has a sentence of its own, so the plural below is used only from two upwards.
    if (count == 0)
        return QCoreApplication::translate("CleanupTexts", "No items in cleanup list");
    return (count == 1 ? QCoreApplication::translate("CleanupTexts", "%1 item selected")
                       : QCoreApplication::translate("CleanupTexts", "%1 items selected"))
        .arg(qulonglong(count));
}

QString reclaimedBannerText(int64_t bytes) {
    return QCoreApplication::translate("CleanupTexts",
                                       "Reclaimed %1. If Quorvane earned its keep, you can buy me a coffee.")
        .arg(byteCountText(bytes));
}

} // namespace qv
