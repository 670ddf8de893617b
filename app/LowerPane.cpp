/*
 * Builds the four panels and the preview, and wires them to the model so that state flows in a
 * circle: a view reports an edit, the model or the map stores it, and their change signals set the
 * views. The constructor connects first and then pushes the current values once, since signals
 * tell of later changes only. A drag on the handle goes through previewDragChanged and
 * previewDragEnded, which resize the preview against the width it had when the drag began.
 */
#include "app/LowerPane.h"

#include "app/ContentViewModel.h"
#include "filelist/FileListView.h"
#include "items/QuickLookPreviewPane.h"
#include "map/QuorvaViewModel.h"
#include "model/SettingsStore.h"
#include "model/SidebarViewModel.h"
#include "panels/BiggestFilesView.h"
#include "panels/CategoriesView.h"
#include "panels/SystemJunkView.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStackedWidget>

#include <cmath>

namespace qv {

namespace {

constexpr const char* kPreviewWidthKey = "previewPaneWidth";

// A thin separator with a wider grip around it.
class ResizeHandle : public QWidget {
public:
    // The handle is a child of the pane it reports to, so the plain pointer stays valid as long as
    // the handle lives.
    explicit ResizeHandle(LowerPane* pane) : QWidget(pane), pane_(pane) {
        setObjectName(QStringLiteral("previewResizeHandle"));
        setFixedWidth(12);
        setCursor(Qt::SplitHCursor);
    }

protected:
    // The line is one point wide in the middle of the 12-point grip.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(width() / 2, 0, 1, height()), palette().color(QPalette::Mid));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Global positions are used because the handle itself moves as the preview is resized; a
        // local x would shift under a pointer that stands still.
        if (event->button() == Qt::LeftButton)
            pressX_ = event->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A click that doesn't move by at least one point changes and stores nothing. The distance
        // is measured from the press, not from the last move.
        if (pressX_ && std::abs(event->globalPosition().x() - *pressX_) >= 1)
            pane_->previewDragChanged(event->globalPosition().x() - *pressX_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing another button during a drag leaves the drag running.
        if (event->button() == Qt::LeftButton && pressX_) {
            pressX_.reset();
            pane_->previewDragEnded();
        }
    }

private:
    LowerPane* pane_;
    // Where the left button went down; empty while no drag is under way.
    std::optional<double> pressX_;
};

} // namespace

LowerPane::LowerPane(ContentViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model), panels_(new QStackedWidget(this)) {
    CleanupOperations& operations = model_->operations();
    // One set of row actions is given to all four panels, so a row's menu leads to the same
    // operations in each. The lambdas hold a reference to the operations, which therefore have to
    // outlive the panels.
    FileRowActions rowActions{
        .onAddFavorite = {},
        .onTrash = [&operations](const FileNodePtr& node) { operations.requestTrash(node); },
        .onRemoveDownload = model_->canRemoveDownloads()
                                ? FileRowActions::NodeAction([&operations](const FileNodePtr& node) {
                                      // Whether downloads can be removed is asked once, while the
                                      // pane is built; if not, the action stays an empty function.
                                      // Both branches are spelled as NodeAction because a
                                      // conditional needs one common type.
                                      operations.removeDownload(node);
                                  })
                                : FileRowActions::NodeAction(),
        .onMoveTo = [&operations](const FileNodePtr& node) { operations.requestMove(node); },
        .onCopyTo = [&operations](const FileNodePtr& node) { operations.copyItemToChosenFolder(node); },
    };
    CleanupListStore* cleanupList = &model_->cleanupList();
    SettingsStore* settings = &model_->settings();
    QuorvaViewModel& map = model_->map();

    // Opening an entry here drills into it, while Biggest Files and Categories reveal theirs in
    // the map.
    fileList_ = new FileListView(&model_->fileList(), cleanupList, settings,
                                 {.onDrillInto = [this](const FileNodePtr& node) { model_->drillInto(node); },
                                  .onGoBack = [this] { model_->map().goBack(); },
                                  .rowActions = rowActions},
                                 panels_);
    biggestFiles_ = new BiggestFilesView(
        &model_->biggestFiles(), cleanupList, settings,
        {.onActivate = [this](const BiggestFilesViewModel::Entry& entry) { model_->revealInMap(entry.node); },
         .rowActions = rowActions},
        panels_);
    categories_ =
        new CategoriesView(&model_->categories(), cleanupList, settings,
                           {.onActivate = [this](const FileNodePtr& node) { model_->revealInMap(node); },
                            .rowActions = rowActions},
                           panels_);
    systemJunk_ = new SystemJunkView(&model_->systemJunk(), cleanupList, settings,
                                     {.onScanHomeSource = [this] { model_->selectHomeSource(); },
                                      .onDrillInto = {},
                                      .rowActions = rowActions},
                                     panels_);
    // The order is a rule: activePanel() is cast to int and used as the page index, so the pages
    // have to be added in the order of the Panel values. The casts give the braced list a single
    // element type.
    for (QWidget* panel : {static_cast<QWidget*>(fileList_), static_cast<QWidget*>(biggestFiles_),
                           static_cast<QWidget*>(categories_), static_cast<QWidget*>(systemJunk_)})
        panels_->addWidget(panel);
    panels_->setMinimumWidth(200);

    preview_ = new QuickLookPreviewPane({}, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panels take all the stretch; the handle and the preview have fixed widths, so resizing
    // the window changes the panels alone.
    layout->addWidget(panels_, 1);
    layout->addWidget(new ResizeHandle(this));
    layout->addWidget(preview_);
    setMinimumHeight(200);

    // Two-way selections: the views report the user's changes, the model stores them and
    // every view is set from the model.
    connect(fileList_, &FileListView::selectedNodeIDEdited, model_, &ContentViewModel::setSelectedNodeID);
    connect(categories_, &CategoriesView::selectedNodeIDEdited, model_, &ContentViewModel::setSelectedNodeID);
    connect(biggestFiles_, &BiggestFilesView::selectedEntryIDEdited, model_,
            &ContentViewModel::setBiggestFilesSelectionID);
    // The folder list and Categories share one selection, so an edit in either shows in both.
    // Biggest Files has its own, by entry, with the separate signal below.
    connect(model_, &ContentViewModel::selectedNodeIDChanged, this, [this] {
        fileList_->setSelectedNodeID(model_->selectedNodeID());
        categories_->setSelectedNodeID(model_->selectedNodeID());
    });
    connect(model_, &ContentViewModel::biggestFilesSelectionIDChanged, this,
            [this] { biggestFiles_->setSelectedEntryID(model_->biggestFilesSelectionID()); });
    // Highlight and focus belong to the map rather than to the content model, so these connections
    // go to it directly.
    connect(fileList_, &FileListView::highlightedNodeIDEdited, &map, &QuorvaViewModel::setHighlightedNodeID);
    connect(&map, &QuorvaViewModel::highlightedNodeIDChanged, this,
            [this] { fileList_->setHighlightedNodeID(model_->map().highlightedNodeID()); });
    connect(&map, &QuorvaViewModel::focusedNodeChanged, this,
            [this] { fileList_->setFocusedNode(model_->map().focusedNode()); });
    // System Junk follows whether the selected scan holds the home folder, and names its
    // button after the source that does; mounts and favourites can change both.
    for (auto signal : {&SidebarViewModel::selectedSourceIDChanged, &SidebarViewModel::thisMacChanged,
                        &SidebarViewModel::volumesChanged, &SidebarViewModel::favoritesChanged})
        connect(&model_->sidebar(), signal, this, &LowerPane::followHomeSource);
    connect(model_, &ContentViewModel::activePanelChanged, this,
            [this] { panels_->setCurrentIndex(int(model_->activePanel())); });
    // The signal says only that the node may have changed; the comparison keeps the same node from
    // being handed to the preview again.
    connect(model_, &ContentViewModel::selectedNodeMayHaveChanged, this, [this] {
        const FileNodePtr node = model_->selectedNode();
        if (node != preview_->selectedNode())
            preview_->setSelectedNode(node);
    });

    // The focused node is set before the selection and the highlight, so these meet a list that
    // already has its folder.
    fileList_->setFocusedNode(map.focusedNode());
    fileList_->setSelectedNodeID(model_->selectedNodeID());
    fileList_->setHighlightedNodeID(map.highlightedNodeID());
    categories_->setSelectedNodeID(model_->selectedNodeID());
    biggestFiles_->setSelectedEntryID(model_->biggestFilesSelectionID());
    followHomeSource();
    panels_->setCurrentIndex(int(model_->activePanel()));
    preview_->setSelectedNode(model_->selectedNode());

    // The settings may have no store behind them; an invalid QVariant then stands for a width that
    // was not kept. Passing false avoids writing back what was just read.
    QSettings* stored = settings->settings();
    setPreviewWidth(storedPreviewWidth(stored ? stored->value(kPreviewWidthKey) : QVariant()), false);
}

LowerPane::~LowerPane() = default;

// Also called once by the constructor. Without a home source the button title is set to an empty
// string, so a title from an earlier source doesn't linger.
void LowerPane::followHomeSource() {
    systemJunk_->setHoldsHomeFolder(model_->selectedSourceHoldsHomeFolder());
    const std::optional<ScanSource> home = model_->homeSource();
    systemJunk_->setScanButtonTitle(home ? model_->sidebar().junkScanTitle(*home) : QString());
}

QWidget* LowerPane::activePanelView() const {
    return panels_->currentWidget();
}

// The exact width is kept and stored while the widget gets the nearest whole one: 300.6 shows as
// 301, but the next drag starts from 300.6.
void LowerPane::setPreviewWidth(double width, bool store) {
    previewWidth_ = width;
    preview_->setFixedWidth(int(std::lround(width)));
    if (store)
        if (QSettings* stored = model_->settings().settings())
            stored->setValue(kPreviewWidthKey, width);
}

// The translation is the total since the press, so the starting width is caught at the first
// change and reused. From 300, moves reported as 20 and then 30 are both measured against 300;
// using the current width would count the first 20 twice.
void LowerPane::previewDragChanged(double translation) {
    if (!dragBase_)
        dragBase_ = previewWidth_;
    // The width is stored at each change, so ending the drag has nothing left to save.
    setPreviewWidth(draggedPreviewWidth(*dragBase_, translation), true);
}

void LowerPane::previewDragEnded() {
    // Without this the next drag would start from the old base and make the preview jump.
    dragBase_.reset();
}

} // namespace qv
