/*
 * Drives a DriveGalleryView over the model that SourcesFixture builds, and checks its cards,
 * favourite chips, junk button, scrolling, hovering and clicks. A test first lists mounted volumes
 * and capacities, then makes the model, then the gallery; later mounts, unmounts and favourites go
 * through the same model and must show up in the gallery already built. Clicks are judged by the
 * model's selected source, since that is where a tile reports them.
 */
#include "ShellTestAccess.h"
#include "SourcesFixture.h"

#include "model/FavoritesStore.h"
#include "shell/DriveGalleryView.h"
#include "shell/GalleryCards.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::SourcesFixture;

class DriveGalleryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sources.dir.isValid());
        // Gives the startup disk a capacity to answer with before a model is made, as the gallery
        // tests show it as a card.
        sources.capacities->set("/", {.total = 1000, .available = 750});
    }

    // Makes the model only if the test has not done so, so volumes have to be pushed to
    // sources.mounted before the first call. The returned gallery keeps using sources.model and
    // must be gone before it is remade.
    std::unique_ptr<DriveGalleryView> makeGallery(std::function<void()> onJunk = {}) {
        if (!sources.model)
            sources.make();
        auto gallery = std::make_unique<DriveGalleryView>(sources.model.get(), std::move(onJunk));
        gallery->resize(900, 700);
        gallery->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(gallery.get()));
        return gallery;
    }

    // Gives the names in the order of the tiles, so a comparison checks the order as well as the
    // content.
    static std::vector<std::string> names(const QList<GalleryTile*>& tiles) {
        std::vector<std::string> result;
        for (GalleryTile* tile : tiles)
            result.push_back(tile->source().displayName.toStdString());
        return result;
    }

    SourcesFixture sources;
};

TEST_F(DriveGalleryViewTest, CardsForEveryDriveAndChipsWithTheHomeFolderFirst) {
    sources.mounted.push_back(test::mountedVolume("/mnt/nas", VolumeLocation::network));
    sources.mounted.push_back(test::mountedVolume("/home", VolumeLocation::internal));
    sources.make();
    auto gallery = makeGallery();
    // After the startup disk the cards keep the order of mounting: nas was pushed before home and
    // stays before it, although home is internal.
    EXPECT_EQ(names(ShellTestAccess::cards(*gallery)),
              (std::vector<std::string>{"File System", "nas", "home"}));
    EXPECT_FALSE(ShellTestAccess::favoritesSection(*gallery)->isVisible()) << "no favourites, no section";
    EXPECT_EQ(ShellTestAccess::junkButton(*gallery), nullptr);

    sources.model->addFavorite(sources.dir.path().toStdString(), QString("Work"));
    // Added second and with a trailing slash, yet expected first: the home folder is recognised by
    // its path, not by when it was added or how it is spelled.
    sources.model->addFavorite(FavoritesStore::homeFolderPath() + "/", QString("Home"));
    EXPECT_TRUE(ShellTestAccess::favoritesSection(*gallery)->isVisible());
    EXPECT_EQ(names(ShellTestAccess::chips(*gallery)), (std::vector<std::string>{"Home", "Work"}));
    // Index 1 is Work, which was added first and now stands behind Home.
    EXPECT_EQ(ShellTestAccess::chips(*gallery)[1]->toolTip(), "Scan " + sources.dir.path());
}

TEST_F(DriveGalleryViewTest, AGalleryThatFitsItsWindowHasNothingToScroll) {
    // Two cards side by side and six chips in two rows: short of the window, although
    // stacked one per row they would not be.
    sources.mounted.push_back(test::mountedVolume("/mnt/backup", VolumeLocation::external));
    sources.make();
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        const QString path = sources.dir.filePath(name);
        // The folders are really created, so the six favourites name folders that exist.
        ASSERT_TRUE(QDir().mkpath(path));
        sources.model->addFavorite(QFile::encodeName(path).toStdString(), QString(name));
    }
    auto gallery = makeGallery();
    gallery->resize(1000, 700);
    // The resize reaches the layout and the scroll area through posted events, so the positions
    // and the scroll range are read only after these have run.
    QCoreApplication::processEvents();
    auto* scroll = gallery->findChild<QScrollArea*>(QStringLiteral("galleryScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(ShellTestAccess::cards(*gallery)[1]->y(), ShellTestAccess::cards(*gallery)[0]->y())
        << "the cards share a row";
    // A maximum of 0 means the content is no taller than the viewport. A height reckoned as if the
    // tiles were stacked singly would leave a range here.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);

    // Only the height changes, from 700 to 250, so the range that appears comes from the window
    // and not from a new wrapping of the tiles.
    gallery->resize(1000, 250);
    QCoreApplication::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "a short window still scrolls";
}

TEST_F(DriveGalleryViewTest, TheJunkButtonIsShownOnlyWithItsActionAndNamesTheStartupDisk) {
    int scans = 0;
    auto gallery = makeGallery([&] { ++scans; });
    QPushButton* button = ShellTestAccess::junkButton(*gallery);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Scan Startup Disk for Junk");
    EXPECT_EQ(button->toolTip(), "Scan File System and jump straight to the System Junk results");
    button->click();
    EXPECT_EQ(scans, 1);
    // The callback here only counts, so a selection could come only from the gallery itself.
    EXPECT_EQ(sources.model->selectedSourceID(), std::nullopt) << "the host selects, not the button";
}

// Where the home folder has a volume of its own, the startup disk holds no junk: the button
// scans the home folder's volume and says so, and follows mounts and favourites.
TEST_F(DriveGalleryViewTest, TheJunkButtonScansTheSourceThatHoldsTheHomeFolder) {
    sources.mounted.push_back(test::mountedVolume("/home", VolumeLocation::internal));
    sources.make();
    // Built directly instead of through makeGallery in order to pass a home folder, which keeps
    // the test independent of the real one.
    DriveGalleryView gallery(
        sources.model.get(), [] {}, "/home/tester");
    QPushButton* button = ShellTestAccess::junkButton(gallery);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Scan Home Disk for Junk");
    EXPECT_EQ(button->toolTip(), "Scan home and jump straight to the System Junk results");

    // The button pointer fetched earlier is still used: the gallery relabels the same button when
    // the model's volumes change.
    sources.unmount("/home");
    EXPECT_EQ(button->text(), "Scan Startup Disk for Junk") << "home is on the startup disk again";

    DriveGalleryView elsewhere(
        sources.model.get(), [] {}, "relative/home");
    // isHidden is true only for a widget hidden on its own account. isVisible would prove nothing,
    // as this gallery is never shown and its children are not visible anyway.
    EXPECT_TRUE(ShellTestAccess::junkButton(elsewhere)->isHidden()) << "no source holds such a home";
    sources.settle();
}

TEST_F(DriveGalleryViewTest, MountsAndCapacityAnswersUpdateTilesInPlace) {
    sources.mounted.push_back(test::mountedVolume("/media/u/STICK", VolumeLocation::external));
    // Keeps the stick's capacity read unanswered until releaseAll, so the card can be seen in its
    // first state.
    sources.capacities->hold("/media/u/STICK");
    sources.make();
    auto gallery = makeGallery();
    sources.settle(1);
    QList<GalleryTile*> cards = ShellTestAccess::cards(*gallery);
    ASSERT_EQ(cards.size(), 2);
    // Turns null when the card is deleted, which tells an updated card from one replaced by a
    // lookalike.
    QPointer<GalleryTile> stick = cards[1];
    EXPECT_EQ(stick->source().volumeTotalCapacity, std::nullopt) << "shown while its capacity read hangs";
    // The enter event is sent by hand so that hovering does not depend on where the real pointer
    // is. The hover state then serves as a mark that a rebuilt card would lose.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(stick, &enter);
    ASSERT_TRUE(stick->isHovering());

    // The answer is put in place before the held read is released, so that the read finds 64 and
    // 16.
    sources.capacities->set("/media/u/STICK", {.total = 64, .available = 16});
    sources.capacities->releaseAll();
    sources.settle();
    sources.mount("/media/u/OTHER", VolumeLocation::external);
    QCoreApplication::processEvents();
    cards = ShellTestAccess::cards(*gallery);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[1], stick.data()) << "the same card, not a new one";
    EXPECT_TRUE(stick->isHovering());
    EXPECT_EQ(stick->source().volumeTotalCapacity, 64);

    sources.unmount("/media/u/STICK");
    // Deferred deletions are not carried out by processEvents when no event loop is running, so
    // they are flushed by name. Without this a card removed with deleteLater would still be alive
    // at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stick.isNull());
    EXPECT_EQ(names(ShellTestAccess::cards(*gallery)), (std::vector<std::string>{"File System", "OTHER"}));
}

TEST_F(DriveGalleryViewTest, HoveringDarkensTheTileBackground) {
    auto gallery = makeGallery();
    GalleryTile* card = ShellTestAccess::cards(*gallery)[0];
    // A point 8 pixels from the right edge at half height. The same pixel is read in the three
    // pictures, so only a change of the background can make them differ.
    const QPoint inside(card->width() - 8, card->height() / 2);
    const QColor resting = card->grab().toImage().pixelColor(inside);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(card, &enter);
    const QColor hovered = card->grab().toImage().pixelColor(inside);
    EXPECT_NE(resting, hovered);
    // The check above would also accept a tile that grows lighter; this one fixes the direction.
    EXPECT_LT(hovered.lightness(), resting.lightness()) << "a light palette darkens";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_EQ(card->grab().toImage().pixelColor(inside), resting);
}

// The host swaps the gallery out as soon as a card selects a source; the click must survive
// its card being deleted under it, whether at once or by the event loop.
TEST_F(DriveGalleryViewTest, ACardClickSurvivesTheHostSwappingTheGalleryOut) {
    // Each round makes a new model, so the second starts without the selection left by the first.
    // The connection below ends with its host, at the end of the round.
    for (bool deleteAtOnce : {false, true}) {
        sources.make();
        QStackedWidget host;
        host.resize(900, 700);
        QPointer<DriveGalleryView> gallery = new DriveGalleryView(sources.model.get(), [] {});
        auto* detail = new QWidget;
        // The stack takes ownership here, so a gallery that was not deleted by the click would go
        // with the host.
        host.addWidget(gallery);
        host.addWidget(detail);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Sender and receiver share a thread, so this runs directly inside the model's signal. In
        // the second round the card is therefore destroyed while the code that made the selection
        // has still to return through it.
        QObject::connect(sources.model.get(), &SidebarViewModel::selectedSourceIDChanged, &host, [&] {
            host.setCurrentWidget(detail);
            if (deleteAtOnce)
                delete gallery.data();
            else
                gallery->deleteLater();
        });
        GalleryTile* card = ShellTestAccess::cards(*gallery)[0];
        // Copied before the click, since the card can't be asked afterwards.
        const QUuid id = card->source().id;
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        // Carries out the deleteLater of the first round; in the second the gallery is already
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gallery.isNull());
        EXPECT_EQ(sources.model->selectedSourceID(), id);
        EXPECT_EQ(host.currentWidget(), detail);
    }
}

TEST_F(DriveGalleryViewTest, ChipsAndCardsSelectTheirSourceAndTheKeyboardReachesThem) {
    sources.make();
    sources.model->addFavorite(sources.dir.path().toStdString());
    auto gallery = makeGallery();
    GalleryTile* chip = ShellTestAccess::chips(*gallery)[0];
    QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(sources.model->selectedSourceID(), sources.model->favorites()[0].id);

    // A press that ends outside the tile is no click.
    GalleryTile* card = ShellTestAccess::cards(*gallery)[0];
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    EXPECT_EQ(sources.model->selectedSourceID(), sources.model->favorites()[0].id);
    // The selection is still the favourite's at this point, so a change to the startup disk can
    // come only from the Space key.
    QTest::keyClick(card, Qt::Key_Space);
    EXPECT_EQ(sources.model->selectedSourceID(), sources.model->thisComputer().id);
}

} // namespace
} // namespace qv
