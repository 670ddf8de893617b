/*
 * Builds the finished, translated texts of two information cards, one from a volume's space
 * accounting and one from a folder's small hidden children. Both functions return plain content
 * structs, and optional lines stay unset when they have nothing to report.
 */
#include "map/MapPanels.h"

#include <QCoreApplication>

#include "items/SizeText.h"
#include "map/DisplayChild.h"
#include "map/MapLabels.h"
#include "model/core/Saturating.h"

#include <algorithm>

namespace qv {

namespace {

// Used for the rows and for the "more" count alike, so the two add up to the item count.
constexpr size_t kListedHiddenItems = 5;

} // namespace

InaccessiblePanelContent inaccessibleInfoPanelContent(const SpaceAccounting& accounting) {
    InaccessiblePanelContent content;
    content.title = QCoreApplication::translate("QuorvaView", "Inaccessible Space");
    content.inaccessibleBytes = accounting.inaccessibleSpace();
    content.size = byteCountText(content.inaccessibleBytes);
    // Singular and plural are separate whole sentences, so each can be translated on its own.
    if (accounting.restrictedPathCount >= 1)
        content.permissionsLine =
            (accounting.restrictedPathCount == 1
                 ? QCoreApplication::translate("QuorvaView", "(%1 item inaccessible due to permissions)")
                 : QCoreApplication::translate("QuorvaView", "(%1 items inaccessible due to permissions)"))
                .arg(QString::number(qlonglong(accounting.restrictedPathCount)));
    return content;
}

HiddenItemsPanelContent hiddenItemsPanelContent(const FileNode& folder) {
    HiddenItemsPanelContent content;
    content.title = QCoreApplication::translate("QuorvaView", "Hidden items");
    std::vector<FileNodePtr> items = smallHiddenChildren(folder);
    // Largest first, so the rows taken from the front below are the biggest items; equal sizes
    // keep their order.
    std::stable_sort(items.begin(), items.end(), [](const FileNodePtr& a, const FileNodePtr& b) {
        return a->allocatedSize() > b->allocatedSize();
    });
    // Both sums run over all the items, not just the listed ones, so the cloud line can count
    // items without a row.
    int64_t cloud = 0;
    for (const FileNodePtr& item : items) {
        content.totalBytes = satAdd(content.totalBytes, item->allocatedSize());
        if (item->cloudStatus() != CloudStatus::notApplicable)
            cloud = satAdd(cloud, item->allocatedSize());
    }
    content.itemCount = int64_t(items.size());
    // The two-argument arg fills both places in one pass, so inserted text is not searched for
    // markers again.
    content.summary =
        (content.itemCount == 1 ? QCoreApplication::translate("QuorvaView", "%1 hidden item \u00B7 %2")
                                : QCoreApplication::translate("QuorvaView", "%1 hidden items \u00B7 %2"))
            .arg(QString::number(qlonglong(content.itemCount)), byteCountText(content.totalBytes));
    for (size_t i = 0; i < std::min(items.size(), kListedHiddenItems); ++i)
        content.rows.push_back(
            {items[i]->id(), displayNameText(items[i]->name()), byteCountText(items[i]->allocatedSize())});
    // Seven items give five rows and "…and 2 more"; exactly five give no such line.
    if (items.size() > kListedHiddenItems)
        content.moreLine = QCoreApplication::translate("QuorvaView", "\u2026and %1 more")
                               .arg(QString::number(qlonglong(items.size() - kListedHiddenItems)));
    // Tests bytes, not items: cloud items that occupy nothing add no line.
    if (cloud >= 1)
        content.cloudLine = QCoreApplication::translate("QuorvaView", "%1 of this is cloud-synced storage")
                                .arg(byteCountText(cloud));
    content.footnote = QCoreApplication::translate(
        "QuorvaView",
        "Mostly configuration and support files. Larger hidden folders show as their own dimmed segments.");
    return content;
}

} // namespace qv
