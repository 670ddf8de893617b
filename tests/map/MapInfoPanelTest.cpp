/*
 * Opens each kind of information card under a light palette, switches the application to a dark
 * one and checks that every label in the card has taken on the new text colour.
 */
#include "map/MapInfoPanel.h"
#include "TestPalette.h"
#include "map/MapPanels.h"
#include "support/LayoutTestTree.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using test::file;
using test::folder;

// A card left open across a switch between light and dark: its lines used to keep the
// text colour they were made with, black on the dark card.
TEST(MapInfoPanel, AnOpenCardsTextFollowsAnApplicationPaletteSwitch) {
    // Stays alive for the whole test, because the application palette is shared by the process and
    // is replaced several times below.
    test::RestoreApplicationPalette restore;
    QApplication::setPalette(test::lightTestPalette());
    std::vector<FileNodePtr> children{file("big", 100'000)};
    for (int i = 0; i < 7; ++i)
        children.push_back(file(".h" + std::to_string(i), 100 + i, true));
    auto parent = folder("parent", children);
    const SpaceAccounting accounting{.volumeTotalCapacity = 1000,
                                     .volumeAvailableCapacity = 100,
                                     .enumeratedAllocatedSize = 500,
                                     .restrictedPathCount = 2};

    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden items" : "inaccessible space");
        // The first pass ends on the dark palette; without going back to light the second card
        // would be made dark and see no change.
        QApplication::setPalette(test::lightTestPalette());
        MapInfoPanel panel;
        if (hidden)
            panel.showHiddenItems(hiddenItemsPanelContent(*parent));
        else
            panel.showInaccessible(inaccessibleInfoPanelContent(accounting));
        QApplication::setPalette(test::darkTestPalette());
        QCoreApplication::processEvents();
        const QColor text = test::darkTestPalette().color(QPalette::WindowText);

        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        ASSERT_GE(labels.size(), 3);
        for (const QLabel* label : labels) {
            const QColor shown = label->palette().color(QPalette::WindowText);
            // rgb() leaves out the alpha, so dimmed lines match on colour here and their opacity
            // is checked separately.
            EXPECT_EQ(shown.rgb(), text.rgb()) << label->text().toStdString();
            EXPECT_GT(shown.alphaF(), 0.3) << label->text().toStdString() << " keeps its tone";
        }
    }
}

} // namespace
} // namespace qv
