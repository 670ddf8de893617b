// What the detail area shows, the window title, the selected item and the preview width.

#include "AppTestSupport.h"

#include "app/WindowPresentation.h"
#include "items/SizeText.h"
#include "model/SidebarViewModel.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using test::TestTree;

// Holds a sidebar with one extra favourite and a small tree that was never scanned, so each state
// can be set by hand.
class WindowPresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        sidebar = test::makeIsolatedSidebar(temp.filePath(QStringLiteral("sidebar")));
        // The name contains markup so that the title test can show it passes through as plain
        // text.
        sidebar->addFavorite(QFile::encodeName(temp.path()).toStdString(), QStringLiteral("<b>Box</b>"));
        // The favourite just added is the last in the list.
        favourite = sidebar->favorites().back().id;
    }

    QTemporaryDir temp;
    std::unique_ptr<SidebarViewModel> sidebar;
    QUuid favourite;
    // The file f lies directly under the root and g one level down in d, which the selection test
    // relies on.
    TestTree tree{"/p", {{.path = "f", .size = 5}, {.path = "d/g", .size = 3}}};
};

TEST_F(WindowPresentationTest, TheDetailAreaShowsOneBranchForEachState) {
    EXPECT_EQ(detailBranch(*sidebar, tree.root()), DetailBranch::driveGallery)
        << "no selection, whatever is shown";
    sidebar->setSelectedSourceID(favourite);
    EXPECT_EQ(detailBranch(*sidebar, nullptr), DetailBranch::waiting);
    EXPECT_EQ(detailBranch(*sidebar, tree.root()), DetailBranch::map);
    // A scan of any known source shows its progress, also over a cached tree of another.
    sidebar->beginScan(sidebar->thisMac().id, ScanTask([] {}));
    // The favourite is still selected and a tree is at hand, yet the scan of the other source
    // wins. The task given to beginScan() does nothing, since the sidebar's state is all that
    // counts.
    EXPECT_EQ(detailBranch(*sidebar, tree.root()), DetailBranch::scanProgress);
    sidebar->endScan(sidebar->thisMac().id);
    // A random id belongs to no source in the sidebar, so this scan must not replace the map with
    // a progress page.
    sidebar->beginScan(QUuid::createUuid(), ScanTask([] {}));
    EXPECT_EQ(detailBranch(*sidebar, tree.root()), DetailBranch::map) << "a scan of an unknown source";
    EXPECT_EQ(detailBranch(*sidebar, nullptr), DetailBranch::waiting);
    sidebar->setSelectedSourceID(std::nullopt);
    EXPECT_EQ(detailBranch(*sidebar, nullptr), DetailBranch::driveGallery);
}

TEST_F(WindowPresentationTest, TheTitleNamesTheSelectedSourceAndItsLastScan) {
    EXPECT_EQ(windowTitle(*sidebar), QStringLiteral("Quorvane"));
    // A selection that matches no source gives the plain application name, as having no selection
    // does.
    sidebar->setSelectedSourceID(QUuid::createUuid());
    EXPECT_EQ(windowTitle(*sidebar), QStringLiteral("Quorvane"));
    sidebar->setSelectedSourceID(favourite);
    EXPECT_EQ(windowTitle(*sidebar), QStringLiteral("<b>Box</b>"));
    sidebar->recordScan(favourite, QDateTime::currentDateTime(), 2'500'000, false);
    // The title gains the byte count in brackets and nothing else. The scan date recorded above
    // does not appear in it.
    EXPECT_EQ(windowTitle(*sidebar), QStringLiteral("<b>Box</b> (") + byteCountText(2'500'000) + u')');
}

TEST_F(WindowPresentationTest, TheSelectedItemComesFromTheActivePanel) {
    // Both models are left empty, so neither panel lists an entry that could be selected.
    BiggestFilesViewModel biggest;
    CategoriesViewModel categories;
    const int64_t f = tree["f"]->id();
    const int64_t g = tree["d/g"]->id();
    EXPECT_EQ(resolveSelectedNode(Panel::folder, f, std::nullopt, tree.root(), biggest, categories),
              tree["f"]);
    // The focused folder is the root and g is a child of d, so the search must not go down into
    // subfolders.
    EXPECT_EQ(resolveSelectedNode(Panel::folder, g, std::nullopt, tree.root(), biggest, categories), nullptr)
        << "only the focused folder's own children";
    EXPECT_EQ(resolveSelectedNode(Panel::folder, f, std::nullopt, nullptr, biggest, categories), nullptr);
    // The id is passed in both selection arguments and exists in the tree, but the empty list
    // decides.
    EXPECT_EQ(resolveSelectedNode(Panel::biggestFiles, f, f, tree.root(), biggest, categories), nullptr)
        << "an entry that is not in the list";
    EXPECT_EQ(resolveSelectedNode(Panel::categories, f, std::nullopt, tree.root(), biggest, categories),
              nullptr);
    EXPECT_EQ(resolveSelectedNode(Panel::systemJunk, f, f, tree.root(), biggest, categories), nullptr);
}

TEST(PreviewWidth, AStoredWidthOutsideTheDragRangeOrNotANumberGivesTheDefault) {
    struct Case {
        QVariant stored;
        double expected;
    };
    // The bounds 120 and 600 are themselves accepted, while 119 and 1000 give 200 and are not
    // clamped to the nearest bound. Text that reads as a number counts, such as "300". NaN needs
    // care because each ordered comparison with it is false, so a test for "below 120 or above
    // 600" would let it through.
    const Case cases[] = {
        {QVariant(), 200},
        {QVariant(250.0), 250},
        {QVariant(QStringLiteral("300")), 300},
        {QVariant(120.0), 120},
        {QVariant(600.0), 600},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 200},
        {QVariant(std::numeric_limits<double>::infinity()), 200},
        {QVariant(1000.0), 200},
        {QVariant(119.0), 200},
        {QVariant(-5.0), 200},
        {QVariant(QStringLiteral("wide")), 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedPreviewWidth(c.stored), c.expected) << c.stored.toString().toStdString();
}

TEST(PreviewWidth, ADragWidensToTheLeftAndStopsAtItsBounds) {
    // The new width is the old one minus the distance dragged: 200 - (-50) = 250 and 200 - 30 =
    // 170. Unlike a stored width, a result outside the range is clamped: 200 - 5000 gives 120 and
    // 200 + 5000 gives 600.
    EXPECT_EQ(draggedPreviewWidth(200, -50), 250);
    EXPECT_EQ(draggedPreviewWidth(200, 30), 170);
    EXPECT_EQ(draggedPreviewWidth(200, 5000), 120);
    EXPECT_EQ(draggedPreviewWidth(200, -5000), 600);
}

} // namespace
} // namespace qv
