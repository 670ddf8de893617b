/*
 * Drives a real QuorvaView with synthetic mouse events and checks the result in its painted
 * pixels, its laid-out segments, the view model's state and the recorded callbacks. A test hands a
 * small tree to show(), looks up a segment by node or flag, and turns it into a point to click or
 * hover. Mouse events are delivered synchronously, so state set in the handler can be checked at
 * once, while layout and painting wait for settle() or render(). Segment pointers lead into the
 * view's own list and should not be kept across a change that lays the map out again.
 */
#include "map/QuorvaView.h"

#include "map/DisplayChild.h"
#include "map/MapHitTest.h"
#include "map/MapInfoPanel.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "platform/qt/FileRevealer.h"
#include "support/LayoutTestTree.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::file;
using test::folder;
using Mode = QuorvaViewModel::VisualizationMode;

// Keeps the paths in call order and opens nothing, so a test can check both how often an item was
// revealed and under which exact path.
struct RecordingRevealer : FileRevealer {
    std::vector<std::string> revealed;
    void reveal(const std::string& path) override { revealed.push_back(path); }
};

// A folder tree whose root knows its location, as a scan leaves it.
FileNodePtr rootOf(std::vector<FileNodePtr> children) {
    // The root's size has to be the sum of its children's for the shares to come out right:
    // children of 700 and 300 give a root of 1000, so the first takes 70 %.
    int64_t size = 0;
    for (const auto& c : children)
        size += c->allocatedSize();
    // The location matters for revealing: a child "movie.mkv" of this root is expected to resolve
    // to "/data/movie.mkv".
    auto root = FileNode::create({.name = "data",
                                  .isDirectory = true,
                                  .logicalSize = size,
                                  .allocatedSize = size,
                                  .cachedUrl = "/data"});
    // This empties the vector, so the summing loop has to run before it.
    root->adoptChildren(std::move(children));
    return root;
}

// GoogleTest builds a new fixture for each test, so settings, view model, selection and recorded
// calls start fresh every time.
class QuorvaViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a place for its settings.
        ASSERT_TRUE(settingsDir.isValid());
        // The settings live in the temporary folder, so changes made by a test stay out of the
        // user's own settings and out of the next test.
        settings = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        // The window is the Qt parent and deletes the view; the raw pointer only refers to it and
        // must not be deleted here.
        view = new QuorvaView(
            &viewModel, &cleanupList, settings.get(),
            [this](const FileNodePtr& node) { selectedFiles.push_back(node); }, window.get());
        view->setRevealer(&revealer);
        // Without a layout manager the view keeps exactly this size, 800 by 500, which puts its
        // centre at (400, 250). The fixed corner points in the tests count on it.
        view->setGeometry(0, 0, 800, 500);
        window->show();
        settle();
    }

    // Destroys the view while everything it points to is alive. Left to the members' own
    // destruction, revealer and selectedFiles, declared after window, would be gone before the
    // view.
    void TearDown() override { window.reset(); }

    static void settle() {
        // Handling one event can schedule another, such as a repaint after a layout, so a single
        // pass might leave work behind.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // With the defaults the tree counts as a plain folder scan; pass accounting and isVolume to
    // get a volume root, with its free and inaccessible space.
    void show(const FileNodePtr& root, std::optional<SpaceAccounting> accounting = std::nullopt,
              bool isVolume = false) {
        viewModel.setRoot(root, accounting, isVolume);
        settle();
    }

    // In the view's own coordinates, the same ones the mouse events use. A QRectF keeps the true
    // centre: for 800 by 500 the integer QRect would give (399, 249) rather than (400, 250).
    QRectF layoutRect() const { return QRectF(QPointF(0, 0), QSizeF(view->size())); }
    QPointF center() const { return layoutRect().center(); }

    // The isNodeSegment() test is needed because a hidden-items segment carries its parent folder
    // in node, so comparing nodes alone could return that segment for a folder. Returns null when
    // the node has no segment in the current layout.
    const MapSegment* segmentOf(const FileNodePtr& node) {
        for (const MapSegment& s : view->segments())
            if (s.isNodeSegment() && s.node == node)
                return &s;
        return nullptr;
    }
    // Finds the segment that gathers the hidden items of parent; its node is that folder, not one
    // of the hidden items.
    const MapSegment* aggregateOf(const FileNodePtr& parent) {
        for (const MapSegment& s : view->segments())
            if (s.isHiddenAggregate && s.node == parent)
                return &s;
        return nullptr;
    }
    // Takes a pointer to a boolean member, for example &MapSegment::isFreeSpace, and returns the
    // first segment where it is set, or null.
    const MapSegment* firstWhere(bool MapSegment::*flag) {
        for (const MapSegment& s : view->segments())
            if (s.*flag)
                return &s;
        return nullptr;
    }
    QPointF middleOf(const MapSegment* segment) {
        // An ASSERT cannot be used in a function that returns a value, so a missing segment is
        // recorded as a failure and the point falls back to (0, 0) instead of dereferencing null.
        EXPECT_NE(segment, nullptr);
        return segment ? segmentMidPoint(*segment, layoutRect()) : QPointF();
    }

    // Qt keeps two things apart: button is the one that caused the event, so a move has none, and
    // buttons are those held once it has happened, so a release already has none.
    void send(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ? Qt::LeftButton
                                                                                    : Qt::NoButton;
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, modifiers);
        // Delivered before the call returns, and to the view itself, even where the info card lies
        // over the point.
        QApplication::sendEvent(view, &event);
    }
    // Press and release fall on the same point, so nothing here can be taken for a drag.
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, at, modifiers);
        send(QEvent::MouseButtonRelease, at, modifiers);
    }
    // The events a double click brings: the first click, then the second press as a
    // double click, then its release.
    void doubleClick(QPointF at) {
        click(at);
        send(QEvent::MouseButtonDblClick, at);
        send(QEvent::MouseButtonRelease, at);
    }
    // Qt passes a move with no button held only to widgets with mouse tracking on, so the hover
    // tests rely on the view having it enabled.
    void hover(QPointF at) { send(QEvent::MouseMove, at); }

    QImage render() {
        // Pending layout and model changes are worked off first, so the picture shows the current
        // state. Pixels are later read at view coordinates, which match at a device pixel ratio of
        // 1.
        settle();
        return view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Declared first and so destroyed last: the folder must outlast the settings store that writes
    // into it.
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings;
    CleanupListStore cleanupList;
    QuorvaViewModel viewModel;
    std::unique_ptr<QWidget> window;
    QuorvaView* view = nullptr;
    RecordingRevealer revealer;
    std::vector<FileNodePtr> selectedFiles;
};

// Compares each channel on its own and ignores alpha; an expected red of 200 accepts 190 to 210.
void expectColorNear(QRgb actual, const QColor& expected, const char* what) {
    const int tolerance = 10;
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance) << what;
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance) << what;
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance) << what;
}

// --- Drawing -------------------------------------------------------------------------

TEST_F(QuorvaViewTest, EverySegmentsMiddlePixelHasItsColourInBothModes) {
    // A is 70 % of the root: its ring-1 arc runs clockwise on screen from 3 o'clock
    // past 6 and 9 to about 1 o'clock; B fills the rest, up and to the right. Drawn
    // the other way round, B's middle would show A's colour.
    auto a1 = file("a1", 500);
    auto a2 = file("a2", 200);
    auto a = folder("A", {a1, a2});
    auto b = file("B", 300);
    show(rootOf({a, b}));
    for (Mode mode : {Mode::sunburst, Mode::treemap}) {
        viewModel.setVisualizationMode(mode);
        const QImage image = render();
        const std::vector<MapSegment> segments = view->segments();
        // The sunburst shows both levels, A, B, a1 and a2; the treemap shows only the root's two
        // children.
        ASSERT_EQ(segments.size(), mode == Mode::sunburst ? 4u : 2u);
        for (const MapSegment& segment : segments) {
            const QPointF middle = segmentMidPoint(segment, layoutRect());
            const std::string what = std::string(mode == Mode::sunburst ? "sunburst " : "treemap ") +
                                     std::string(segment.node->name());
            expectColorNear(image.pixel(middle.toPoint()), segment.color, what.c_str());
        }
        if (mode == Mode::sunburst) {
            // A takes 70 % of 360°, so it ends at 252° clockwise from 3 o'clock. B's middle is
            // then at 306°, which is 54° above 3 o'clock on the right-hand side.
            const MapSegment* bArc = segmentOf(b);
            ASSERT_NE(bArc, nullptr);
            const QPointF middle = middleOf(bArc);
            EXPECT_GT(middle.x(), center().x());
            EXPECT_LT(middle.y(), center().y()); // up and to the right on screen
            // The hub covers the centre hole in the window's colour.
            expectColorNear(image.pixel(center().toPoint() + QPoint(0, 30)),
                            view->palette().color(QPalette::Window), "hub");
        }
    }
}

TEST_F(QuorvaViewTest, HoverAndSelectionArePaintedOverTheKeptSegments) {
    auto movie = file("movie", 300);
    auto photos = folder("Photos", {file("p1", 500)});
    show(rootOf({photos, movie}));
    const QPointF middle = middleOf(segmentOf(movie));
    // Off the middle, where the hovered segment's label line starts.
    const QPointF beside = middle + (middle - center()) * 0.1;
    const QColor plain = QColor::fromRgb(render().pixel(beside.toPoint()));
    // Read after the first render, so the initial painting of the layer is already counted.
    const int basePaints = view->baseLayerPaintCount();

    hover(middle);
    const QColor hovered = QColor::fromRgb(render().pixel(beside.toPoint()));
    EXPECT_GT(hovered.lightness(), plain.lightness() + 20) << "white over the hovered segment";
    // A corner point outside the circle ends the hover. The selection then goes to the other
    // segment, so this pixel should return to its plain colour.
    hover(QPointF(2, 2));
    viewModel.setMapSelectionID(photos->id());
    expectColorNear(render().pixel(beside.toPoint()), plain, "hover gone");
    EXPECT_EQ(view->baseLayerPaintCount(), basePaints)
        << "hover and selection leave the segments' layer alone";

    // The cleanup list's badges are part of that layer.
    cleanupList.add(movie);
    render();
    // Exactly one more: the render before the addition left nothing pending, so the new badge
    // alone accounts for it.
    EXPECT_EQ(view->baseLayerPaintCount(), basePaints + 1);
}

// --- When the map lays itself out ------------------------------------------------------

TEST_F(QuorvaViewTest, LaysOutAgainForEachLayoutInputAndNothingElse) {
    auto photos = folder("Photos", {file("p1", 500), file("p2", 100)});
    auto other = rootOf({file("x", 10)});
    // The sizes add up to 901 (500 + 100 + 300 + 1), the enumerated size given in the accounting
    // below.
    auto root = rootOf({photos, file("movie", 300), file("tiny", 1)});
    show(root, SpaceAccounting{5000, 1000, 901, 0}, true);
    int layouts = view->layoutCount();
    ASSERT_GT(layouts, 0);

    // Compares with the count from the previous call and then moves the baseline, so each call
    // judges only the changes made since the last one. The order of the steps below therefore
    // matters.
    auto expectLayouts = [&](int added, const char* what) {
        settle();
        // Asking for the segments also brings out a layout that was put off until someone needs
        // it.
        view->segments();
        EXPECT_EQ(view->layoutCount(), layouts + added) << what;
        layouts = view->layoutCount();
    };

    // Not inputs of the layout.
    viewModel.setHighlightedNodeID(photos->id());
    viewModel.setMapSelectionID(photos->id());
    cleanupList.add(photos);
    // Changed while free space is switched off and the restricted count is 0.
    viewModel.setSpaceAccounting(SpaceAccounting{6000, 1000, 901, 0});
    viewModel.setVolumeRootedSource(false);
    viewModel.setVolumeRootedSource(true);
    // The root is swapped and put back with no events processed in between, so the check sees only
    // the final state.
    viewModel.setRootNode(other);
    viewModel.setRootNode(root);
    viewModel.setFocusedNode(root); // announced, but the same node
    viewModel.setTreeRevision(viewModel.treeRevision());
    settings->setBiggestFilesLimit(300);
    expectLayouts(0, "values that are not layout inputs");

    view->resize(700, 500);
    expectLayouts(1, "size");
    viewModel.focus(photos);
    expectLayouts(1, "focus");
    viewModel.bumpTreeRevision();
    expectLayouts(1, "tree revision");
    viewModel.setVisualizationMode(Mode::treemap);
    expectLayouts(1, "mode");
    viewModel.setShowFreeSpace(true);
    expectLayouts(1, "free space");
    settings->setSmallerObjectsThresholdPercent(0.01);
    expectLayouts(1, "threshold");
    settings->setGroupHiddenItems(false);
    expectLayouts(1, "grouping");

    // A window being dragged to a new size lays out once, at the end of the turn.
    for (int width = 600; width < 700; width += 10)
        view->resize(width, 480);
    // The loop stops before 700, so the ten resizes end at 690, the width expected in the cached
    // size.
    expectLayouts(1, "resize storm");
    EXPECT_EQ(*view->cachedSize(), QSizeF(690, 480));
}

TEST_F(QuorvaViewTest, TreemapIsLaidOutInsideAMarginOf12) {
    show(rootOf({file("a", 10), file("b", 10)}));
    view->resize(400, 300);
    viewModel.setVisualizationMode(Mode::treemap);
    settle();
    QRectF covered;
    // Uniting with the initial null rectangle yields the other one, so covered ends up as the
    // bounding box of all tiles. In treemap mode each segment has its rect set, which makes the
    // dereference valid.
    for (const MapSegment& s : view->segments())
        covered = covered.united(*s.rect);
    // Each tile gives up half the gap on every side, so neighbours are a full gap apart and the
    // outermost edges sit half a gap inside the margin. On the right that is 400 - 12 = 388 less
    // half a gap, at the bottom 300 - 12 = 288 less the same.
    const double halfGap = kMapStyle.treemapGap / 2;
    EXPECT_NEAR(covered.left(), 12 + halfGap, 1e-9);
    EXPECT_NEAR(covered.top(), 12 + halfGap, 1e-9);
    EXPECT_NEAR(covered.right(), 388 - halfGap, 1e-9);
    EXPECT_NEAR(covered.bottom(), 288 - halfGap, 1e-9);
}

TEST_F(QuorvaViewTest, AFocusChangeClosesThePanelsAndForgetsTheClickedNode) {
    // The third argument marks a file as hidden, which puts it into its folder's hidden-items
    // segment.
    auto photos = folder("Photos", {file("p1", 500), file(".thumbs", 5, true)});
    auto root = rootOf({photos, file("movie", 300), file(".cache", 10, true)});
    show(root);
    click(middleOf(segmentOf(photos)));
    EXPECT_EQ(viewModel.mapSelectionID(), photos->id());
    click(middleOf(aggregateOf(root)));
    EXPECT_EQ(view->hiddenInfoParent(), root);

    viewModel.focus(photos);
    // The panel is closed by the time focus() returns; the selection is checked only after pending
    // events have run.
    EXPECT_EQ(view->hiddenInfoParent(), nullptr);
    settle();
    EXPECT_FALSE(viewModel.mapSelectionID().has_value());

    // A mode change closes the panels too, but keeps the selection.
    click(middleOf(aggregateOf(photos)));
    EXPECT_EQ(view->hiddenInfoParent(), photos);
    // Set directly, because the focus change above has cleared it and the next check needs a
    // selection to be kept.
    viewModel.setMapSelectionID(photos->id());
    viewModel.setVisualizationMode(Mode::treemap);
    EXPECT_EQ(view->hiddenInfoParent(), nullptr);
    settle();
    EXPECT_EQ(viewModel.mapSelectionID(), photos->id());
}

// --- Pointer ----------------------------------------------------------------------------

TEST_F(QuorvaViewTest, HoverStoresNodeAndAggregateIdsAndNothingForFreeSpace) {
    auto photos = folder("Photos", {file("p1", 500)});
    auto root = rootOf({photos, file("movie", 300), file(".cache", 10, true)});
    show(root, SpaceAccounting{4000, 1000, 810, 3}, true);
    viewModel.setShowFreeSpace(true);
    settle();

    hover(middleOf(segmentOf(photos)));
    EXPECT_EQ(viewModel.highlightedNodeID(), photos->id());
    hover(middleOf(aggregateOf(root)));
    // The aggregate's ID is derived from its parent's, so highlighting the hidden items is
    // distinct from highlighting the folder itself.
    EXPECT_EQ(viewModel.highlightedNodeID(), hiddenAggregateID(root->id()));
    hover(middleOf(firstWhere(&MapSegment::isFreeSpace)));
    EXPECT_FALSE(viewModel.highlightedNodeID().has_value());
    // Sets a highlight again; the centre check would otherwise pass with nothing to clear.
    hover(middleOf(segmentOf(photos)));
    hover(center());
    EXPECT_FALSE(viewModel.highlightedNodeID().has_value()) << "the centre hole";
    hover(middleOf(segmentOf(photos)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(viewModel.highlightedNodeID().has_value()) << "pointer left";
}

TEST_F(QuorvaViewTest, AClickSelectsAFileAndTellsTheWindow) {
    auto movie = file("movie", 300);
    show(rootOf({folder("Photos", {file("p1", 500)}), movie}));
    click(middleOf(segmentOf(movie)));
    EXPECT_EQ(viewModel.mapSelectionID(), movie->id());
    ASSERT_EQ(selectedFiles.size(), 1u);
    EXPECT_EQ(selectedFiles[0], movie);
    EXPECT_TRUE(revealer.revealed.empty());
}

TEST_F(QuorvaViewTest, CtrlClickRevealsTheItemAndLeavesTheSelectionAlone) {
    auto movie = file("movie.mkv", 300);
    auto photos = folder("Photos", {file("p1", 500)});
    show(rootOf({photos, movie}));
    click(middleOf(segmentOf(photos)));
    // Drops what the plain click reported, so the final emptiness check concerns the Ctrl-click
    // alone.
    selectedFiles.clear();
    click(middleOf(segmentOf(movie)), Qt::ControlModifier);
    ASSERT_EQ(revealer.revealed.size(), 1u);
    EXPECT_EQ(revealer.revealed[0], "/data/movie.mkv");
    EXPECT_EQ(viewModel.mapSelectionID(), photos->id());
    EXPECT_TRUE(selectedFiles.empty());
}

TEST_F(QuorvaViewTest, HiddenItemsPanelTogglesOnClicksAndSwitchesBetweenFolders) {
    auto photos = folder("Photos", {file("p1", 500), file(".thumbs", 5, true)});
    auto root = rootOf({photos, file("movie", 300), file(".cache", 10, true)});
    show(root);
    // Both points are worked out up front, and stay valid because opening or closing a panel does
    // not move the segments.
    const QPointF rootHidden = middleOf(aggregateOf(root));
    const QPointF photosHidden = middleOf(aggregateOf(photos));
    click(rootHidden);
    EXPECT_EQ(view->hiddenInfoParent(), root);
    click(photosHidden);
    EXPECT_EQ(view->hiddenInfoParent(), photos);
    click(photosHidden);
    EXPECT_EQ(view->hiddenInfoParent(), nullptr);
    // A click beside every segment closes an open panel.
    click(rootHidden);
    click(QPointF(5, 5));
    EXPECT_EQ(view->hiddenInfoParent(), nullptr);
}

TEST_F(QuorvaViewTest, ADoubleClickOnATogglingPanelSegmentLeavesItOpen) {
    auto root = rootOf({folder("Photos", {file("p1", 500)}), file("movie", 300), file(".cache", 10, true)});
    show(root);
    // The first click opens the panel; the second click of the double click must not
    // count as a click again and close it.
    doubleClick(middleOf(aggregateOf(root)));
    EXPECT_EQ(view->hiddenInfoParent(), root);
    // The hidden-items segment carries the root as its node, yet a double click on it must not
    // change the focus.
    EXPECT_EQ(viewModel.focusedNode(), root);

    // Some platforms deliver the second press both as a press and as a double click.
    click(QPointF(5, 5));
    ASSERT_EQ(view->hiddenInfoParent(), nullptr);
    const QPointF at = middleOf(aggregateOf(root));
    click(at);
    send(QEvent::MouseButtonPress, at);
    send(QEvent::MouseButtonDblClick, at);
    send(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(view->hiddenInfoParent(), root);

    // Likewise the inaccessible-space panel.
    show(rootOf({file("movie", 300)}), SpaceAccounting{4000, 1000, 300, 2}, true);
    // Of 4000, 1000 are free and 300 were found, which leaves 2700 unaccounted for; with two
    // restricted paths the map shows them as inaccessible space even with free space off.
    doubleClick(middleOf(firstWhere(&MapSegment::isInaccessibleSpace)));
    EXPECT_TRUE(view->showingInaccessibleInfo());
}

TEST_F(QuorvaViewTest, TheCardSitsAtTheTopCentreWhicheverPanelItShows) {
    auto root = rootOf({file("movie", 3000), file(".cache", 10, true)});
    show(root, SpaceAccounting{40000, 10000, 3010, 2}, true);
    const auto* card = view->findChild<MapInfoPanel*>();
    ASSERT_NE(card, nullptr);
    // isHidden() reports the card's own flag, whereas isVisible() would also depend on its parents
    // being shown.
    EXPECT_TRUE(card->isHidden());
    for (const MapSegment* segment : {aggregateOf(root), firstWhere(&MapSegment::isInaccessibleSpace)}) {
        click(middleOf(segment));
        render();
        ASSERT_FALSE(card->isHidden());
        EXPECT_NEAR(card->geometry().center().x(), view->width() / 2, 1);
        // The widget is larger than the visible card by its shadow, so it starts kShadowMargin
        // above the 12 pixels at which the card's edge appears.
        EXPECT_EQ(card->y() + MapInfoPanel::kShadowMargin, 12);
        EXPECT_GT(card->width(), 100);
    }
    click(QPointF(3, 3));
    EXPECT_TRUE(card->isHidden());
}

TEST_F(QuorvaViewTest, ADoubleClickDrillsIntoFoldersButNotFiles) {
    auto photos = folder("Photos", {file("p1", 500), file("p2", 100)});
    auto movie = file("movie", 300);
    auto root = rootOf({photos, movie, file(".cache", 10, true)});
    show(root);
    // Opens a panel first, so that the double click on the file has something to close.
    click(middleOf(aggregateOf(root)));
    ASSERT_EQ(view->hiddenInfoParent(), root);
    doubleClick(middleOf(segmentOf(movie)));
    EXPECT_EQ(viewModel.focusedNode(), root);
    EXPECT_EQ(view->hiddenInfoParent(), nullptr) << "a double click on a file closes the panels";

    doubleClick(center());
    EXPECT_EQ(viewModel.focusedNode(), root) << "a double click in the hole does nothing";

    doubleClick(middleOf(segmentOf(photos)));
    EXPECT_EQ(viewModel.focusedNode(), photos);
    settle();
    EXPECT_FALSE(viewModel.mapSelectionID().has_value());
    // The new layout shows the folder's children around the hole.
    EXPECT_NE(segmentOf(photos->children()[0]), nullptr);
}

TEST_F(QuorvaViewTest, ACentreClickGoesUpOrTogglesFreeSpaceAtAVolumeRoot) {
    auto photos = folder("Photos", {file("p1", 500)});
    auto root = rootOf({photos, file("movie", 300)});
    show(root);
    click(center());
    EXPECT_EQ(viewModel.focusedNode(), root) << "a folder scan's root has nothing above it";
    EXPECT_FALSE(viewModel.showFreeSpace());
    viewModel.focus(photos);
    settle();
    click(center());
    EXPECT_EQ(viewModel.focusedNode(), root);

    // The same tree shown again as a volume; this alone changes what a click in the centre does.
    // The 800 is 500 + 300.
    show(root, SpaceAccounting{4000, 1000, 800, 0}, true);
    click(center());
    EXPECT_TRUE(viewModel.showFreeSpace());
    settle();
    // The flag flips within the click, but the segment exists only once settle() has let the new
    // layout run.
    EXPECT_NE(firstWhere(&MapSegment::isFreeSpace), nullptr);
    click(center());
    EXPECT_FALSE(viewModel.showFreeSpace());
    settle();
    EXPECT_EQ(firstWhere(&MapSegment::isFreeSpace), nullptr);
}

TEST_F(QuorvaViewTest, InTheTreemapTheMarginHitsNothing) {
    auto movie = file("movie", 300);
    auto root = rootOf({folder("Photos", {file("p1", 500)}), movie, file(".cache", 10, true)});
    show(root);
    viewModel.setVisualizationMode(Mode::treemap);
    settle();
    click(middleOf(aggregateOf(root)));
    ASSERT_EQ(view->hiddenInfoParent(), root);
    // Gives the move into the margin a highlight to clear.
    hover(middleOf(segmentOf(movie)));
    EXPECT_EQ(viewModel.highlightedNodeID(), movie->id());
    // With x at 6 the point lies inside the 12-pixel margin on the left, halfway down the view.
    hover(QPointF(6, 250));
    EXPECT_FALSE(viewModel.highlightedNodeID().has_value());
    click(QPointF(6, 250));
    EXPECT_EQ(view->hiddenInfoParent(), nullptr);
    // The treemap has no centre hole: its middle is a segment like any other.
    const MapSegment* atCentre = treemapSegmentAt(view->segments(), center());
    ASSERT_NE(atCentre, nullptr);
    click(center());
    EXPECT_EQ(viewModel.focusedNode(), root);
}

TEST_F(QuorvaViewTest, BeforeTheFirstSizeNothingIsLaidOutOrHit) {
    // Never sized or shown and without a parent, it is destroyed at the end of the test body,
    // ahead of the shared objects it points to. It uses the fixture's view model, so the setRoot()
    // below reaches it like any other view.
    QuorvaView hidden(&viewModel, &cleanupList, settings.get());
    viewModel.setRoot(rootOf({file("a", 1)}), std::nullopt, false);
    settle();
    EXPECT_TRUE(hidden.segments().empty());
    EXPECT_EQ(hidden.layoutCount(), 0);
    EXPECT_FALSE(hidden.cachedSize().has_value());
}

} // namespace
} // namespace qv
