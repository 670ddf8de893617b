// When the window's reactions run: deferred, coalesced per event-loop turn, and only for
// real changes.

#include "app/WindowReactions.h"

#include <QCoreApplication>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Runs the calls that the reactions have put off to the event loop.
void runOneTurn() {
    QCoreApplication::processEvents();
}

class WindowReactionsTest : public ::testing::Test {
protected:
    WindowReactionsTest()
        : reactions({.showSelectedSource =
                         [this] {
                             ++shows;
                             // Empty unless a test sets it. It lets a test change the reactions
                             // from inside the show call, after the call has been counted.
                             if (duringShow)
                                 duringShow();
                         },
                     .refreshPanelsForNewRoot = [this] { ++panels; },
                     .refreshSystemJunk = [this] { ++junk; },
                     .refreshBiggestFiles = [this] { ++biggest; },
                     .focusChanged = [this] { ++focus; }}) {}

    int shows = 0, panels = 0, junk = 0, biggest = 0, focus = 0;
    std::function<void()> duringShow;
    // Declared after the counters and duringShow, which its callbacks use, so those are built
    // before it and destroyed after it.
    WindowReactions reactions;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
};

TEST_F(WindowReactionsTest, ASelectionChangeShowsTheSourceOneTurnLaterAndOnceForABurst) {
    reactions.selectedSourceChanged(a);
    EXPECT_EQ(shows, 0) << "deferred: the views finish their update first";
    runOneTurn();
    EXPECT_EQ(shows, 1);

    // The loop ends at i = 9 and so on b, while a was shown last. That is a real change and must
    // give exactly one more call.
    for (int i = 0; i < 10; ++i)
        reactions.selectedSourceChanged(i % 2 ? b : a);
    runOneTurn();
    EXPECT_EQ(shows, 2) << "ten changes in one turn make one call";

    // Ending the turn where the last call left it is no change at all.
    reactions.selectedSourceChanged(std::nullopt);
    // The selection goes from b to nothing and back to b within one turn. Only the value at the
    // end of the turn is compared, so nothing is shown.
    reactions.selectedSourceChanged(b);
    runOneTurn();
    EXPECT_EQ(shows, 2);
}

TEST_F(WindowReactionsTest, ASourceTheShowResetsAndSelectsAgainIsNotShownTwice) {
    // Showing a cached tree cancels a running scan by resetting the selection and selecting
    // the source again.
    duringShow = [this] {
        // These two calls arrive while the show of a is still running and end on a again.
        reactions.selectedSourceChanged(std::nullopt);
        reactions.selectedSourceChanged(a);
    };
    reactions.selectedSourceChanged(a);
    // The second turn would catch a repeated show that had been queued for later.
    runOneTurn();
    runOneTurn();
    EXPECT_EQ(shows, 1);
}

TEST_F(WindowReactionsTest, PanelRefreshesRunOncePerTurnAfterTheTurnsChanges) {
    // Two root changes and both smaller refreshes fall into one turn. The root's refresh runs once
    // and takes the place of the other two.
    reactions.rootChanged(1);
    reactions.junkAgesChanged();
    reactions.biggestFilesLimitChanged();
    reactions.rootChanged(2);
    EXPECT_EQ(panels, 0);
    runOneTurn();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(junk, 0) << "the root's refresh covers the junk";
    EXPECT_EQ(biggest, 0) << "and Biggest Files";

    // With no root change in this turn, the junk and Biggest Files refreshes run on their own, and
    // the doubled junk change still counts once.
    reactions.junkAgesChanged();
    reactions.junkAgesChanged();
    reactions.biggestFilesLimitChanged();
    runOneTurn();
    EXPECT_EQ(junk, 1);
    EXPECT_EQ(biggest, 1);
    EXPECT_EQ(panels, 1);

    // The same root id again is no change.
    reactions.rootChanged(2);
    runOneTurn();
    EXPECT_EQ(panels, 1);
}

TEST_F(WindowReactionsTest, AShowThatChangesTheRootRefreshesThePanelsInTheSamePass) {
    // The root changes inside the show call, when the pass is already under way. The panels must
    // be refreshed before that turn ends, and the next turn must not do it again.
    duringShow = [this] { reactions.rootChanged(7); };
    reactions.selectedSourceChanged(a);
    runOneTurn();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(panels, 1);
    runOneTurn();
    EXPECT_EQ(panels, 1);
}

TEST_F(WindowReactionsTest, FocusChangesActAtOnceAndOnlyOnANewID) {
    // No turn is run in this test, so each count shows an immediate call. Losing the focus counts
    // as a new value too.
    reactions.focusChanged(3);
    EXPECT_EQ(focus, 1);
    reactions.focusChanged(3);
    EXPECT_EQ(focus, 1);
    reactions.focusChanged(std::nullopt);
    EXPECT_EQ(focus, 2);
}

TEST_F(WindowReactionsTest, StartShowsTheSelectionOnceAndTakesItsValuesAsTheStart) {
    // The show happens inside start, before any turn. Reporting the same source and root
    // afterwards is then no change.
    reactions.start(a, 5, 5);
    EXPECT_EQ(shows, 1);
    reactions.selectedSourceChanged(a);
    reactions.rootChanged(5);
    // Gives a wrongly deferred call the chance to run; without this turn the two checks below
    // could not fail.
    runOneTurn();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(panels, 0);
}

} // namespace
} // namespace qv
