/*
 * Holds the window's display decisions as free functions that keep no state: each answer follows
 * from the arguments alone, so callers ask again whenever a model changes. They choose the detail
 * area's branch, the title, the panels' labels and symbols, the selected item and the preview
 * width. Where a selection or a stored value no longer fits the models, they fall back to an empty
 * or default result.
 */
#include "app/WindowPresentation.h"

#include "items/PlainTextLabels.h"
#include "items/SizeText.h"
#include "model/SidebarViewModel.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace qv {

// The switch has no default, so a compiler that checks enum switches can point out a panel added
// without a label.
QString panelLabel(Panel panel) {
    switch (panel) {
    case Panel::folder:
        return QCoreApplication::translate("ContentView", "Folder");
    case Panel::biggestFiles:
        return QCoreApplication::translate("ContentView", "Biggest Files");
    case Panel::categories:
        return QCoreApplication::translate("ContentView", "Categories");
    case Panel::systemJunk:
        return QCoreApplication::translate("ContentView", "System Junk");
    }
    return {};
}

Symbol panelSymbol(Panel panel) {
    switch (panel) {
    case Panel::folder:
        return Symbol::folder;
    case Panel::biggestFiles:
        return Symbol::doc;
    case Panel::categories:
        return Symbol::grid2x2;
    case Panel::systemJunk:
        return Symbol::sparkles;
    }
    return Symbol::folder;
}

// The order of the tests matters. The scan comes before the tree, so a root that is still present
// does not hide the progress. A scan whose source the sidebar no longer knows is passed over.
DetailBranch detailBranch(const SidebarViewModel& sidebar, const FileNodePtr& rootNode) {
    if (!sidebar.selectedSourceID())
        return DetailBranch::driveGallery;
    if (const std::optional<QUuid> scanning = sidebar.scanningSourceID();
        scanning && sidebar.source(*scanning))
        return DetailBranch::scanProgress;
    if (rootNode)
        return DetailBranch::map;
    return DetailBranch::waiting;
}

QString windowTitle(const SidebarViewModel& sidebar) {
    const QString plain = QStringLiteral("Quorvane");
    const std::optional<QUuid> selected = sidebar.selectedSourceID();
    if (!selected)
        return plain;
    const std::optional<ScanSource> source = sidebar.source(*selected);
    if (!source)
        return plain;
    // Tests whether a size is recorded, not its value: a last scan of 0 bytes still shows its
    // size.
    if (!source->lastScanAllocatedSize)
        return source->displayName;
    return isolatedText(source->displayName) + QStringLiteral(" (") +
           byteCountText(*source->lastScanAllocatedSize) + QStringLiteral(")");
}

// The id is looked up afresh in what the panel holds now, so a stale selection gives null. Biggest
// Files has its own selection id; Folder and Categories share `selectedNodeID`.
FileNodePtr resolveSelectedNode(Panel panel, std::optional<int64_t> selectedNodeID,
                                std::optional<int64_t> biggestFilesSelectionID,
                                const FileNodePtr& focusedNode, const BiggestFilesViewModel& biggestFiles,
                                const CategoriesViewModel& categories) {
    switch (panel) {
    case Panel::folder:
        if (!selectedNodeID || !focusedNode)
            return {};
        // Direct children only: an id from deeper in the tree is not found.
        for (const FileNodePtr& child : focusedNode->children())
            if (child->id() == *selectedNodeID)
                return child;
        return {};
    case Panel::biggestFiles:
        if (!biggestFilesSelectionID)
            return {};
        for (const BiggestFilesViewModel::Entry& entry : biggestFiles.entries())
            if (entry.id == *biggestFilesSelectionID)
                return entry.node;
        return {};
    case Panel::categories:
        if (!selectedNodeID)
            return {};
        for (const CategoriesViewModel::Summary& summary : categories.summaries())
            for (const FileNodePtr& node : summary.topFiles)
                if (node && node->id() == *selectedNodeID)
                    return node;
        return {};
    case Panel::systemJunk:
        return {};
    }
    return {};
}

double storedPreviewWidth(const QVariant& stored) {
    if (!stored.isValid())
        return kDefaultPreviewWidth;
    bool ok = false;
    const double width = stored.toDouble(&ok);
    // Out of range means the default, not the nearest limit: 90 gives 200, while 120 and 600 are
    // kept. NaN needs the isfinite test, as both comparisons are false for it.
    if (!ok || !std::isfinite(width) || width < kMinPreviewWidth || width > kMaxPreviewWidth)
        return kDefaultPreviewWidth;
    return width;
}

double draggedPreviewWidth(double base, double translation) {
    // `translation` counts from the start of the drag, so `base` must stay the starting width.
    // From 200, a move of -50 gives 250, and one of 100 gives 100, raised to 120.
    return std::clamp(base - translation, kMinPreviewWidth, kMaxPreviewWidth);
}

} // namespace qv
