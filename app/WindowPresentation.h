#pragma once

#include "items/Symbols.h"
#include "model/core/FileNode.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

namespace qv {

class BiggestFilesViewModel;
class CategoriesViewModel;
class SidebarViewModel;

// The panels the lower pane can show, in the picker's order.
enum class Panel { folder, biggestFiles, categories, systemJunk };
inline constexpr std::array<Panel, 4> kAllPanels = {Panel::folder, Panel::biggestFiles, Panel::categories,
                                                    Panel::systemJunk};
// "Folder", "Biggest Files", "Categories", "System Junk".
QString panelLabel(Panel panel);
// The symbol beside the label in the panel picker.
Symbol panelSymbol(Panel panel);

// What the detail area shows, decided afresh on every change of the models.
enum class DetailBranch {
    driveGallery, // no source selected
    scanProgress, // a scan runs and its source is known, whichever source is selected
    map,          // the map has a root
    waiting,      // a source is selected, nothing scans, no tree yet
};
DetailBranch detailBranch(const SidebarViewModel& sidebar, const FileNodePtr& rootNode);

// "Quorvane", the selected source's name, or its name with the size of its last scan.
QString windowTitle(const SidebarViewModel& sidebar);

// The item selected in the active panel: the focused folder's child with the list's
// selection, the selected Biggest Files entry, a top file of a category; never one of
// System Junk.
FileNodePtr resolveSelectedNode(Panel panel, std::optional<int64_t> selectedNodeID,
                                std::optional<int64_t> biggestFilesSelectionID,
                                const FileNodePtr& focusedNode, const BiggestFilesViewModel& biggestFiles,
                                const CategoriesViewModel& categories);

// The preview pane's width, kept under "previewPaneWidth".
inline constexpr double kDefaultPreviewWidth = 200;
inline constexpr double kMinPreviewWidth = 120;
inline constexpr double kMaxPreviewWidth = 600;
// A stored width that is not a number, not finite or outside the range a drag can reach
// gives the default: a hand-edited value must not make the pane vanish or crowd out the
// panel.
double storedPreviewWidth(const QVariant& stored);
// The width during a drag that started at `base` and moved `translation` points to the
// right (the pane lies right of the handle, so dragging left widens it), kept in range.
double draggedPreviewWidth(double base, double translation);

} // namespace qv
