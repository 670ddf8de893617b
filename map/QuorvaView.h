#pragma once

#include "map/MapInteraction.h"
#include "map/MapLayoutTrigger.h"
#include "map/MapRenderer.h"
#include "map/MapSegment.h"
#include "map/QuorvaLayoutEngine.h"
#include "model/core/FileNode.h"

#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class CleanupListStore;
class FileRevealer;
class MapInfoPanel;
class QuorvaViewModel;
class SettingsStore;

// The storage map: the focused node of the view model laid out as sunburst rings or
// treemap rectangles, with hover, clicks, double clicks and two information cards.
//
// The segments are laid out again only when the size, the focused node's id, the tree
// revision, the visualization mode, the free-space flag, the smaller-objects threshold
// or the hidden-items grouping changes. Layouts requested during one turn of the event
// loop (a window being resized, a new root that changes several values) are done once,
// when the turn ends or as soon as something needs the segments.
//
// Painting keeps the segments in a cached pixmap at the screen's pixel ratio; hover,
// selection and label changes paint only the highlights, the label columns and the hub
// on top of it.
class QuorvaView : public QWidget {
    Q_OBJECT

public:
    using OnSelectFile = std::function<void(const FileNodePtr&)>;

    // The models must outlive the view. `onSelectFile` (may be empty) hears of every
    // plain click on a file or folder segment.
    QuorvaView(QuorvaViewModel* viewModel, CleanupListStore* cleanupListStore, SettingsStore* settingsStore,
               OnSelectFile onSelectFile = {}, QWidget* parent = nullptr);
    ~QuorvaView() override;

    // Who shows Ctrl-clicked items in the file manager; null restores the desktop's own.
    // The revealer must outlive the view.
    void setRevealer(FileRevealer* revealer);

    // The segments of the current layout, in drawing and hit-testing order (a pending
    // layout is done first).
    const std::vector<MapSegment>& segments();
    // The size the segments were laid out for; none before the first resize.
    std::optional<QSizeF> cachedSize() const { return layoutTrigger_.inputs().size; }
    // How many layouts the view has computed, and how often it painted its base layer.
    int layoutCount() const { return layoutCount_; }
    int baseLayerPaintCount() const { return baseLayer_.paintCount(); }

    bool showingInaccessibleInfo() const { return interaction_.showingInaccessibleInfo(); }
    const FileNodePtr& hiddenInfoParent() const { return interaction_.hiddenInfoParent(); }
    // Whether an information card is open over the map; closes it (Escape does, before
    // anything else the key could do). Announced by panelShownChanged().
    bool isPanelShown() const;
    void closePanels() { interaction_.closePanels(); }

    // The volume context of the current model state: present only while the root of a
    // whole-volume scan is focused and its accounting is known.
    std::optional<VolumeContext> volumeContext() const;
    // The focused node laid out in `rect` (the treemap inset by 12 points) with a fresh
    // engine for the current mode and settings.
    std::vector<MapSegment> computeSegments(const QRectF& rect) const;
    std::unique_ptr<QuorvaLayoutEngine> makeLayoutEngine() const;

    // What a frame paints now; the benchmark paints it offscreen at other pixel ratios.
    MapScene mapScene() const;

    static constexpr double kTreemapInset = 12;

Q_SIGNALS:
    void panelShownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    MapLayoutInputs currentInputs() const;
    void inputsMayHaveChanged();
    void scheduleLayout();
    void ensureLayout();
    void recomputeSegments();
    void invalidateBaseLayer();
    void overlayChanged();
    void refreshPanel();
    void positionPanel();

    QuorvaViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    std::unique_ptr<FileRevealer> desktopRevealer_;
    MapInteraction interaction_;
    MapLayoutTrigger layoutTrigger_;
    std::vector<MapSegment> cachedSegments_;
    bool layoutPending_ = false;
    bool layoutScheduled_ = false;
    int layoutCount_ = 0;
    MapFonts fonts_;
    MapBaseLayerCache baseLayer_;
    MapInfoPanel* panel_ = nullptr;
    QRegion paintedOverlay_;

    // Click tracking: a tap is a press and release of the left button that did not move
    // far and was not the second click of a double click.
    std::optional<QPointF> pressPoint_;
    bool releaseEndsDoubleClick_ = false;
};

} // namespace qv
