/*
 * Shows the map as a widget: it turns model and settings changes into layouts, paints the result
 * in two layers and passes mouse input to interaction_. Changes that can affect the layout go
 * through inputsMayHaveChanged(), while hover and selection changes go through overlayChanged()
 * and repaint only the highlights. Layout is lazy: scheduleLayout() marks it pending, and the
 * timer, a paint, a mouse handler or a caller of segments(), whichever comes first, runs it
 * through ensureLayout(). A new layout replaces cachedSegments_, gives the same segments to
 * interaction_ and drops the cached base layer, so drawing and clicks work from one set.
 */
#include "map/QuorvaView.h"

#include "map/MapInfoPanel.h"
#include "map/MapPanels.h"
#include "map/QuorvaViewModel.h"
#include "map/SunburstLayoutEngine.h"
#include "map/TreemapLayoutEngine.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "platform/qt/FileRevealer.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace qv {

namespace {

constexpr int kPanelTopGap = 12;

bool isTreemapMode(const QuorvaViewModel& viewModel) {
    return viewModel.visualizationMode() == QuorvaViewModel::VisualizationMode::treemap;
}

} // namespace

QuorvaView::QuorvaView(QuorvaViewModel* viewModel, CleanupListStore* cleanupListStore,
                       SettingsStore* settingsStore, OnSelectFile onSelectFile, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), desktopRevealer_(std::make_unique<DesktopFileRevealer>()),
      interaction_(*viewModel, std::move(onSelectFile), desktopRevealer_.get()),
      layoutTrigger_(MapLayoutInputs{}), fonts_(MapFonts::fromBase(font())) {
    // Everything the view shows is painted by it, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Tab stops here on its way from the controls to the list; the ring shows it.
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(1, 1);

    // currentInputs() takes the size from the trigger itself, so the trigger must already exist
    // with empty inputs before this line can replace it.
    layoutTrigger_ = MapLayoutTrigger(currentInputs());

    panel_ = new MapInfoPanel(this);
    // The panel is a child widget, and moving onto a child sends the view no leave event, so the
    // hover under the card is cleared here.
    panel_->onPointerEntered = [this] { interaction_.updateHover(std::nullopt); };
    interaction_.onPanelsChanged = [this] { refreshPanel(); };

    auto onInputs = [this] { inputsMayHaveChanged(); };
    auto onOverlay = [this] { overlayChanged(); };
    connect(viewModel_, &QuorvaViewModel::focusedNodeChanged, this, onInputs);
    connect(viewModel_, &QuorvaViewModel::treeRevisionChanged, this, onInputs);
    connect(viewModel_, &QuorvaViewModel::visualizationModeChanged, this, onInputs);
    connect(viewModel_, &QuorvaViewModel::showFreeSpaceChanged, this, onInputs);
    connect(settingsStore_, &SettingsStore::smallerObjectsThresholdPercentChanged, this, onInputs);
    connect(settingsStore_, &SettingsStore::groupHiddenItemsChanged, this, onInputs);
    connect(viewModel_, &QuorvaViewModel::highlightedNodeIDChanged, this, onOverlay);
    connect(viewModel_, &QuorvaViewModel::mapSelectionIDChanged, this, onOverlay);
    // The inaccessible-space card shows the accounting as it is now.
    connect(viewModel_, &QuorvaViewModel::spaceAccountingChanged, this, [this] { refreshPanel(); });
    // Cleanup badges belong to the base layer, so an overlay repaint would not show the change.
    connect(cleanupListStore_, &CleanupListStore::includedIDsChanged, this, [this] {
        invalidateBaseLayer();
        update();
    });
}

QuorvaView::~QuorvaView() = default;

void QuorvaView::setRevealer(FileRevealer* revealer) {
    // Null brings back the desktop revealer, which the view owns for its whole life.
    interaction_.setRevealer(revealer ? revealer : desktopRevealer_.get());
}

MapLayoutInputs QuorvaView::currentInputs() const {
    MapLayoutInputs inputs;
    // The size is carried over from the last resize; resizeEvent() is where a new one enters.
    inputs.size = layoutTrigger_.inputs().size;
    if (const FileNodePtr& focused = viewModel_->focusedNode())
        inputs.focusedID = focused->id();
    inputs.treeRevision = viewModel_->treeRevision();
    inputs.visualizationMode = int(viewModel_->visualizationMode());
    inputs.showFreeSpace = viewModel_->showFreeSpace();
    inputs.smallerObjectsThreshold = settingsStore_->smallerObjectsThresholdPercent();
    inputs.groupHiddenItems = settingsStore_->groupHiddenItems();
    return inputs;
}

void QuorvaView::inputsMayHaveChanged() {
    const MapLayoutReaction reaction = layoutTrigger_.update(currentInputs());
    if (reaction.closePanels)
        interaction_.closePanels();
    if (reaction.clearSelection) {
        // After the handlers of this change have run, as the focus change is announced
        // to every observer first.
        QTimer::singleShot(0, this, [this] { viewModel_->setMapSelectionID(std::nullopt); });
    }
    if (reaction.relayout)
        scheduleLayout();
    // The hub shows the focused node even when no layout is possible.
    update();
}

// layoutPending_ says a layout is owed, layoutScheduled_ that a timer is already queued. Three
// input changes in one turn of the event loop therefore queue one timer and cause one layout. If a
// paint does the work first, the timer finds nothing pending.
void QuorvaView::scheduleLayout() {
    layoutPending_ = true;
    if (layoutScheduled_)
        return;
    layoutScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutScheduled_ = false;
        ensureLayout();
    });
}

void QuorvaView::ensureLayout() {
    if (!layoutPending_)
        return;
    // Cleared before the work, so that a call back into ensureLayout() while it runs, such as from
    // a slot on panelShownChanged, returns at once instead of starting again.
    layoutPending_ = false;
    recomputeSegments();
}

const std::vector<MapSegment>& QuorvaView::segments() {
    ensureLayout();
    return cachedSegments_;
}

void QuorvaView::recomputeSegments() {
    // The previous segments stay in place, and the size below may be dereferenced only after this
    // check.
    if (!layoutTrigger_.canLayOut())
        return;
    const QSizeF size = *layoutTrigger_.inputs().size;
    cachedSegments_ = computeSegments(QRectF(QPointF(0, 0), size));
    ++layoutCount_;
    interaction_.setLayout(cachedSegments_, size);
    invalidateBaseLayer();
    // The hidden-items card lists the folder's children as they are now.
    refreshPanel();
    update();
}

std::optional<VolumeContext> QuorvaView::volumeContext() const {
    const FileNodePtr& focused = viewModel_->focusedNode();
    const FileNodePtr& root = viewModel_->rootNode();
    // The focused node must be the very root object of a volume scan, with accounting present.
    // Focusing any folder below it gives a layout without free or inaccessible space.
    if (!focused || !root || focused != root || !viewModel_->isVolumeRootedSource() ||
        !viewModel_->spaceAccounting())
        return std::nullopt;
    return VolumeContext{*viewModel_->spaceAccounting(), viewModel_->showFreeSpace()};
}

std::vector<MapSegment> QuorvaView::computeSegments(const QRectF& rect) const {
    const FileNodePtr& focused = viewModel_->focusedNode();
    if (!focused)
        return {};
    QRectF area = rect;
    if (isTreemapMode(*viewModel_))
        area.adjust(kTreemapInset, kTreemapInset, -kTreemapInset, -kTreemapInset);
    // The engine is built for this one call, so it picks up the current mode and settings.
    return makeLayoutEngine()->layout(focused, volumeContext(), area);
}

std::unique_ptr<QuorvaLayoutEngine> QuorvaView::makeLayoutEngine() const {
    const double threshold = settingsStore_->smallerObjectsThresholdPercent();
    const bool groupHidden = settingsStore_->groupHiddenItems();
    if (isTreemapMode(*viewModel_))
        return std::make_unique<TreemapLayoutEngine>(threshold, groupHidden, kMapStyle);
    return std::make_unique<SunburstLayoutEngine>(threshold, groupHidden, kMapStyle);
}

void QuorvaView::invalidateBaseLayer() {
    baseLayer_.invalidate();
}

MapScene QuorvaView::mapScene() const {
    MapScene scene;
    // This is a view into cachedSegments_, not a copy, so a scene must not be used after the next
    // recompute. paintEvent() runs ensureLayout() before it builds one for that reason.
    scene.segments = cachedSegments_;
    scene.size = QSizeF(size());
    scene.isTreemap = isTreemapMode(*viewModel_);
    scene.focusedNode = viewModel_->focusedNode();
    scene.marks.highlightedID = viewModel_->highlightedNodeID();
    scene.marks.selectionID = viewModel_->mapSelectionID();
    const CleanupListStore* store = cleanupListStore_;
    scene.marks.isOnCleanupList = [store](int64_t id) { return store->includedIDs().contains(id); };
    scene.palette = MapPalette::fromPalette(palette());
    scene.fonts = &fonts_;
    return scene;
}

void QuorvaView::overlayChanged() {
    // Only what the highlights and labels covered before and cover now is painted
    // again; the rest of the window keeps its pixels.
    const QRegion now = MapRenderer::overlayRegion(mapScene());
    // The old region is needed as well as the new one: without it a highlight that moved away
    // would stay on screen.
    update(paintedOverlay_ + now);
}

void QuorvaView::paintEvent(QPaintEvent*) {
    ensureLayout();
    const MapScene frame = mapScene();
    // The painter is clipped to the region being updated, and so is the copy of the
    // base layer.
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), baseLayer_.image(frame, devicePixelRatioF()));
    MapRenderer::paintOverlay(painter, frame);
    // Remembers what is on screen now, which overlayChanged() needs to erase it later.
    paintedOverlay_ = MapRenderer::overlayRegion(frame);
    if (hasFocus()) {
        // The focus ring runs along the edge of the whole view, so a clip left on the painter must
        // not cut it. The 2-wide pen is centred on its path, and the inset of 1 keeps it inside:
        // in a view 100 wide the path runs from 1 to 99 and the stroke covers 0 to 100.
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void QuorvaView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void QuorvaView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void QuorvaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    MapLayoutInputs inputs = currentInputs();
    // Must be set before the update, because currentInputs() still returns the size from before
    // the resize.
    inputs.size = QSizeF(size());
    const MapLayoutReaction reaction = layoutTrigger_.update(inputs);
    if (reaction.relayout)
        scheduleLayout();
    positionPanel();
}

void QuorvaView::mouseMoveEvent(QMouseEvent* event) {
    // Brings the segments up to date first, so the hover is not matched against an outdated
    // layout.
    ensureLayout();
    interaction_.updateHover(event->position());
}

void QuorvaView::leaveEvent(QEvent* event) {
    interaction_.updateHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void QuorvaView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressPoint_ = event->position();
}

void QuorvaView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Taking the press point also empties it, so a release without a left press before it does
    // nothing. The double-click flag is tested first below and is thus reset even when there is no
    // press point.
    const std::optional<QPointF> pressed = std::exchange(pressPoint_, std::nullopt);
    // The second click of a double click already did its work as the double click; as
    // a single click too it would undo what the first click toggled.
    if (std::exchange(releaseEndsDoubleClick_, false) || !pressed)
        return;
    // Horizontal and vertical travel are added: a move of 3 across and 4 down counts as 7. Within
    // the limit the tap uses the press position, so a slight slip does not hit a neighbouring
    // segment.
    if ((event->position() - *pressed).manhattanLength() > QApplication::startDragDistance())
        return;
    ensureLayout();
    interaction_.handleTap(*pressed, event->modifiers().testFlag(Qt::ControlModifier));
}

void QuorvaView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    pressPoint_ = event->position();
    // Qt sends press, release, double click, release. The flag marks that last release, which
    // would otherwise count as another tap.
    releaseEndsDoubleClick_ = true;
    ensureLayout();
    interaction_.handleDoubleTap(event->position());
}

void QuorvaView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // The base layer contains both text and colours, so either change makes it stale. Segments
        // do not depend on fonts or palette, and no layout is queued.
        fonts_ = MapFonts::fromBase(font());
        invalidateBaseLayer();
        update();
    }
    QWidget::changeEvent(event);
}

bool QuorvaView::isPanelShown() const {
    return panel_ && !panel_->isHidden();
}

// Chooses the card from the state of interaction_: hidden items come before inaccessible space,
// and the latter also needs accounting. New content for a card already shown emits no signal,
// since panelShownChanged reports only a switch between shown and hidden.
void QuorvaView::refreshPanel() {
    const bool wasShown = isPanelShown();
    const std::optional<SpaceAccounting>& accounting = viewModel_->spaceAccounting();
    if (const FileNodePtr& folder = interaction_.hiddenInfoParent()) {
        panel_->showHiddenItems(hiddenItemsPanelContent(*folder));
        positionPanel();
    } else if (interaction_.showingInaccessibleInfo() && accounting) {
        panel_->showInaccessible(inaccessibleInfoPanelContent(*accounting));
        positionPanel();
    } else {
        panel_->hide();
    }
    if (isPanelShown() != wasShown)
        Q_EMIT panelShownChanged();
}

void QuorvaView::positionPanel() {
    if (panel_->isHidden())
        return;
    // The card's layout may still hold the size of its previous content.
    panel_->layout()->activate();
    const QSize size = panel_->layout()->totalSizeHint();
    // Centred across the view: a card 300 wide in a view of 800 starts at 250. The top is raised
    // by the shadow margin, so that the gap is measured from below that margin.
    panel_->setGeometry((width() - size.width()) / 2, kPanelTopGap - MapInfoPanel::kShadowMargin,
                        size.width(), size.height());
}

} // namespace qv
