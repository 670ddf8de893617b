/*
 * Drives the breadcrumb bar through a real view model and checks what it shows after each change.
 * Tests move the focus on the model or click the bar's buttons, then read crumbs, chevrons and
 * arrows back from child widgets found by object name. The strip follows the path down to the
 * focused node while the arrows follow the history, so the two can differ. Colours are also
 * checked in a rendered image, which shows what was really drawn, and crumb titles are checked
 * without a bar.
 */
#include "map/BreadcrumbView.h"
#include "TestPalette.h"
#include "map/QuorvaViewModel.h"
#include "support/LayoutTestTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::file;
using test::folder;

struct Crumb {
    QString title;
    bool isPrimary; // the focused crumb's colour rather than the accent colour
    bool operator==(const Crumb&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; a star marks
// the primary crumb.
void PrintTo(const Crumb& c, std::ostream* os) {
    *os << c.title.toStdString() << (c.isPrimary ? "*" : "");
}

class BreadcrumbViewTest : public ::testing::Test {
protected:
    // root / Projects / Subfolder / deep.txt
    FileNodePtr sub = folder("Subfolder", {file("deep.txt", 10)});
    // Members are initialised in the order they are declared, so the tree is built from the bottom
    // up: a folder needs its children first.
    FileNodePtr projects = folder("Projects", {sub});
    FileNodePtr root = folder("root", {projects});

    QuorvaViewModel model;
    int homeClicks = 0;
    // Declared after the model and the counter it uses, so it is built after them and destroyed
    // before them.
    BreadcrumbView bar{&model, [this] { ++homeClicks; }};

    // findChild gives null when no button has this name, so the names used in the tests must match
    // those set by the bar.
    QAbstractButton* button(const char* name) { return bar.findChild<QAbstractButton*>(name); }

    std::vector<QAbstractButton*> shownCrumbs() {
        std::vector<QAbstractButton*> out;
        // Hidden buttons do not count as crumbs. The test is isHidden because isVisible would be
        // false for all of them while the bar itself is not shown.
        for (QAbstractButton* b : bar.findChildren<QAbstractButton*>("crumb")) {
            if (!b->isHidden())
                out.push_back(b);
        }
        return out;
    }

    std::vector<Crumb> crumbs() {
        // The Active group is named on both sides of the comparison, so the result does not depend
        // on whether the bar's window has the focus.
        const QColor primary = bar.palette().color(QPalette::Active, QPalette::WindowText);
        std::vector<Crumb> out;
        for (QAbstractButton* b : shownCrumbs())
            out.push_back({b->text(), b->palette().color(QPalette::Active, b->foregroundRole()) == primary});
        return out;
    }

    // Chevrons stand between crumbs, so three crumbs show two of them and a lone crumb shows none.
    int shownChevrons() {
        int n = 0;
        for (QWidget* w : bar.findChildren<QWidget*>("crumbChevron"))
            n += !w->isHidden();
        return n;
    }

    bool canGoBack() { return button("backButton")->isEnabled(); }
    bool canGoForward() { return button("forwardButton")->isEnabled(); }
};

TEST_F(BreadcrumbViewTest, ButtonsCarryTheirToolTips) {
    EXPECT_EQ(button("homeButton")->toolTip(), QStringLiteral("Home — all drives"));
    EXPECT_EQ(button("backButton")->toolTip(), QStringLiteral("Go Back"));
    EXPECT_EQ(button("forwardButton")->toolTip(), QStringLiteral("Go Forward"));
    EXPECT_EQ(bar.height(), 32);
}

TEST_F(BreadcrumbViewTest, WithoutARootTheStripIsEmptyAndHistoryButtonsAreOff) {
    EXPECT_TRUE(crumbs().empty());
    EXPECT_FALSE(canGoBack());
    EXPECT_FALSE(canGoForward());
    EXPECT_TRUE(button("homeButton")->isEnabled());
}

TEST_F(BreadcrumbViewTest, ANewRootShowsOnePrimaryCrumbWithBothArrowsOff) {
    model.setRoot(root, std::nullopt, false);
    EXPECT_EQ(crumbs(), (std::vector<Crumb>{{"root", true}}));
    EXPECT_EQ(shownChevrons(), 0);
    EXPECT_FALSE(canGoBack());
    EXPECT_FALSE(canGoForward());
}

TEST_F(BreadcrumbViewTest, DrillingInGoingBackAndForwardUpdateCrumbsAndArrows) {
    model.setRoot(root, std::nullopt, false);
    model.focus(projects);
    model.focus(sub);
    EXPECT_EQ(crumbs(), (std::vector<Crumb>{{"root", false}, {"Projects", false}, {"Subfolder", true}}));
    EXPECT_EQ(shownChevrons(), 2);
    EXPECT_TRUE(canGoBack());
    EXPECT_FALSE(canGoForward());

    // Back moves from the third history entry to the second and keeps the third, so both arrows
    // are on afterwards.
    button("backButton")->click();
    EXPECT_EQ(model.focusedNode(), projects);
    EXPECT_EQ(crumbs(), (std::vector<Crumb>{{"root", false}, {"Projects", true}}));
    EXPECT_EQ(shownChevrons(), 1);
    EXPECT_TRUE(canGoBack());
    EXPECT_TRUE(canGoForward());

    button("forwardButton")->click();
    EXPECT_EQ(model.focusedNode(), sub);
    EXPECT_FALSE(canGoForward());

    // A new root starts over with one entry.
    model.setRoot(root, std::nullopt, false);
    EXPECT_EQ(crumbs(), (std::vector<Crumb>{{"root", true}}));
    EXPECT_FALSE(canGoBack());
    EXPECT_FALSE(canGoForward());
}

TEST_F(BreadcrumbViewTest, ClickingACrumbFocusesItAndTheFocusedCrumbChangesNothing) {
    model.setRoot(root, std::nullopt, false);
    // Jumps two levels in one step: the history gets two entries, root and Subfolder, while the
    // strip shows three crumbs because Projects lies on the path.
    model.focus(sub);
    std::vector<QAbstractButton*> shown = shownCrumbs();
    ASSERT_EQ(shown.size(), 3u);

    shown[2]->click(); // already focused
    EXPECT_EQ(model.history().size(), 2u);
    EXPECT_EQ(model.focusedNode(), sub);

    // A click on an ancestor is a new step, not a step back, so the history grows from two entries
    // to three.
    shown[1]->click();
    EXPECT_EQ(model.focusedNode(), projects);
    EXPECT_EQ(model.history().size(), 3u);
    EXPECT_EQ(crumbs(), (std::vector<Crumb>{{"root", false}, {"Projects", true}}));

    // The crumbs are fetched again because the strip was updated by the last click, and pointers
    // from the earlier list need not be valid any more.
    shownCrumbs()[0]->click();
    EXPECT_EQ(model.focusedNode(), root);
}

TEST_F(BreadcrumbViewTest, HomeRunsItsActionEvenWhileTheArrowsAreOff) {
    model.setRoot(root, std::nullopt, false);
    ASSERT_FALSE(canGoBack());
    button("homeButton")->click();
    EXPECT_EQ(homeClicks, 1);
}

TEST_F(BreadcrumbViewTest, ClearingTheMapEmptiesTheStrip) {
    model.setRoot(root, std::nullopt, false);
    // Adds the second history entry; without it there would be nothing to go back to after the map
    // is cleared.
    model.focus(sub);
    model.clearRoot();
    EXPECT_TRUE(crumbs().empty());
    EXPECT_EQ(shownChevrons(), 0);
    // The history stays, so the arrows still follow it.
    EXPECT_TRUE(canGoBack());
}

// Straight-line distance in RGB with channels from 0 to 1: equal colours give 0, black and white
// about 1.73.
double distance(const QColor& a, const QColor& b) {
    return std::hypot(a.redF() - b.redF(), a.greenF() - b.greenF(), a.blueF() - b.blueF());
}

// The pixel of `area` that stands out most from `background`: the core of the text.
QColor strongestInk(const QImage& image, const QRect& area, const QColor& background) {
    // Starting from the background means that an area without text returns the background itself,
    // at distance 0, and so fails the caller's check that something was drawn. Blended edge pixels
    // lie closer to the background than the core does and lose to it.
    QColor best = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, background) > distance(best, background))
                best = c;
        }
    return best;
}

// A switch between light and dark (or of the accent colour) reaches crumbs that exist
// already: the focused crumb's text used to stay black on the dark bar.
TEST_F(BreadcrumbViewTest, CrumbColoursFollowAnApplicationPaletteSwitch) {
    test::RestoreApplicationPalette restore;
    // Light comes both before and after dark, so the switch is tested in both directions.
    struct Theme {
        const char* name;
        QPalette palette;
    } themes[] = {
        {"light", test::lightTestPalette()},
        {"dark", test::darkTestPalette()},
        {"light again", test::lightTestPalette()},
    };
    model.setRoot(root, std::nullopt, false);
    model.focus(projects);
    bar.resize(480, 32);
    bar.show();

    // Null during the first theme, which has no earlier colours to compare with.
    const QPalette* previous = nullptr;
    for (const Theme& theme : themes) {
        SCOPED_TRACE(theme.name);
        QApplication::setPalette(theme.palette);
        // Lets posted events reach the widgets before the bar is drawn.
        QCoreApplication::processEvents();
        const std::vector<QAbstractButton*> shown = shownCrumbs();
        ASSERT_EQ(shown.size(), 2u);
        const QImage image = bar.grab().toImage();
        const QColor window = theme.palette.color(QPalette::Window);
        struct Expected {
            QAbstractButton* crumb;
            QPalette::ColorRole role; // the accent for "root", the text colour for the focused crumb
        } expected[] = {{shown[0], QPalette::Highlight}, {shown[1], QPalette::WindowText}};
        for (const Expected& e : expected) {
            // The crumb's position is mapped into the bar because the image covers the whole bar.
            const QRect area(e.crumb->mapTo(&bar, QPoint(0, 0)), e.crumb->size());
            const QColor ink = strongestInk(image, area, window);
            const QColor want = theme.palette.color(e.role);
            EXPECT_GT(distance(ink, window), 0.3) << e.crumb->text().toStdString() << " is drawn";
            EXPECT_LT(distance(ink, want), 0.25)
                << e.crumb->text().toStdString() << " drawn in " << ink.name().toStdString() << ", not "
                << want.name().toStdString();
            // The ink must be nearer to this theme's colour than to the last one's, which catches
            // a crumb left in its old colour. This needs neighbouring themes that differ in both
            // roles: with equal colours neither distance would be the smaller.
            if (previous) {
                EXPECT_LT(distance(ink, want), distance(ink, previous->color(e.role)));
            }
        }
        // Points into the themes array rather than to a copy made for this round, so it stays
        // valid in the next one.
        previous = &theme.palette;
    }
}

TEST(BreadcrumbTitle, NameOrFullPathForAnUnnamedFirstCrumb) {
    FileNodePtr volumeRoot = FileNode::create({.name = "", .isDirectory = true, .cachedUrl = "/media/usb"});
    FileNodePtr named =
        FileNode::create({.name = "Music", .isDirectory = true, .cachedUrl = "/home/me/Music"});
    FileNodePtr unnamedChild = FileNode::create({.name = "", .isDirectory = false});
    FileNodePtr latin1 = FileNode::create({.name = "caf\xe9", .isDirectory = false});

    // The index is the crumb's place in the strip, and Music reads the same at 0 and at 3. The
    // lone byte E9 is not valid UTF-8, so it shows as U+FFFD.
    struct Case {
        const FileNode* node;
        size_t index;
        QString title;
    } cases[] = {
        {volumeRoot.get(), 0, "/media/usb"},
        {named.get(), 0, "Music"},
        {named.get(), 3, "Music"},
        {unnamedChild.get(), 1, ""},
        {latin1.get(), 2, QStringLiteral("caf\uFFFD")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreadcrumbView::crumbTitle(*c.node, c.index), c.title) << c.title.toStdString();
    EXPECT_EQ(latin1->name(), "caf\xe9") << "showing a name never changes it";
}

} // namespace
} // namespace qv
