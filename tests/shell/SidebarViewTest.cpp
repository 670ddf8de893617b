/*
 * Drives a SidebarView over the fixture's model and checks its rows, its selection, its menus and
 * the adding of favourites. The highlight in the list and the selected source in the model are
 * separate states: a click or key moves the highlight at once and reaches the model a turn of the
 * event loop later, while a change in the model moves the highlight immediately. Many tests
 * therefore look at both before and after processEvents. Rescans, reveals and refused folders end
 * up in the test class's vectors instead of acting on the desktop.
 */
#include "ShellTestAccess.h"
#include "SourcesFixture.h"

#include "model/SidebarViewModel.h"
#include "shell/SidebarItemModel.h"
#include "shell/SidebarView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

using test::SourcesFixture;

// Writes the paths to a vector owned by the test, because the view takes ownership of the revealer
// and the test keeps no handle to it. The vector has to outlive the last reveal.
class RecordingRevealer : public FileRevealer {
public:
    explicit RecordingRevealer(std::vector<std::string>* revealed) : revealed_(revealed) {}
    void reveal(const std::string& path) override { revealed_->push_back(path); }

private:
    std::vector<std::string>* revealed_;
};

class SidebarViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sources.dir.isValid());
        // These figures come back in the startup disk's caption as "400 bytes free of 1 kB".
        sources.capacities->set("/", {.total = 1000, .available = 400});
    }

    // Uses the model the test has made, or makes one, so volumes have to be listed in
    // sources.mounted beforehand. The callbacks that would act on the desktop are swapped before
    // the view is shown and before a test can trigger them.
    SidebarView& makeView() {
        if (!sources.model)
            sources.make();
        view = std::make_unique<SidebarView>(sources.model.get(),
                                             [this](const QUuid& id) { rescanned.push_back(id); });
        ShellTestAccess::setRevealer(*view, std::make_unique<RecordingRevealer>(&revealed));
        ShellTestAccess::setFolderRefusal(*view,
                                          [this](const QString& chosen) { refused.push_back(chosen); });
        view->resize(260, 600);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // This and items look into the current view, so makeView has to run first.
    QTreeView& list() { return *ShellTestAccess::list(*view); }
    SidebarItemModel& items() { return *ShellTestAccess::items(*view); }

    // What the list shows, one text per row: headers as "# title", rows by name.
    std::vector<std::string> rows() {
        std::vector<std::string> result;
        // The model is two levels deep: sections at the top and their rows below. The note in an
        // empty favourites section is a row like the others and is listed too.
        for (int s = 0; s < items().rowCount(); ++s) {
            const QModelIndex header = items().index(s, 0);
            result.push_back("# " + header.data().toString().toStdString());
            for (int r = 0; r < items().rowCount(header); ++r)
                result.push_back(items().index(r, 0, header).data().toString().toStdString());
        }
        return result;
    }

    // Reads what the list shows as selected, not what the model holds. A selected row without an
    // ID would give a null QUuid, which is not the same as nullopt, so it can't pass for an empty
    // selection.
    std::optional<QUuid> highlighted() {
        const QModelIndexList selected = list().selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return std::nullopt;
        return selected.constFirst().data(SidebarItemModel::sourceIdRole).toUuid();
    }

    void click(const QModelIndex& index) {
        ASSERT_TRUE(index.isValid());
        // A row scrolled out of view has a rectangle outside the viewport, and a click there would
        // miss it.
        list().scrollTo(index);
        // Item views take the mouse in their viewport, and visualRect gives coordinates in that
        // viewport.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier,
                          list().visualRect(index).center());
    }

    QUuid favoriteId(int i) const { return sources.model->favorites()[i].id; }

    // Declared before the view and so destroyed after it, as the view works on this fixture's
    // model.
    SourcesFixture sources;
    std::unique_ptr<SidebarView> view;
    std::vector<QUuid> rescanned;
    std::vector<std::string> revealed;
    std::vector<QString> refused;
};

TEST_F(SidebarViewTest, SectionsListTheStartupDiskFirstAndLeaveOutAnEmptyExternalSection) {
    sources.mounted.push_back(test::mountedVolume("/home", VolumeLocation::internal));
    sources.make();
    makeView();
    EXPECT_EQ(rows(), (std::vector<std::string>{"# This Computer", "File System", "home",
                                                "# Favorite Folders", "No favorites yet"}));

    // The note under an empty favourites section is not a row one can choose.
    const QModelIndex note = items().index(0, 0, items().index(1, 0));
    EXPECT_FALSE(note.flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(items().index(0, 0).flags() & Qt::ItemIsSelectable) << "headers can't be chosen either";
    const QUuid thisComputer = sources.model->thisComputer().id;
    // Starts from a real selection, so that the clicks below have something they could wrongly
    // clear.
    click(items().indexOf(thisComputer));
    QCoreApplication::processEvents();
    ASSERT_EQ(sources.model->selectedSourceID(), thisComputer);
    click(note);
    click(items().index(0, 0));
    // Five pixels above the bottom edge of a view 600 high, which is below the last of these few
    // rows.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier,
                      {10, list().viewport()->height() - 5});
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted(), thisComputer) << "clicks beside the rows leave the selection alone";
    EXPECT_EQ(sources.model->selectedSourceID(), thisComputer);
    sources.model->setSelectedSourceID(std::nullopt);

    sources.mount("/media/u/STICK", VolumeLocation::external);
    sources.mount("/mnt/nas", VolumeLocation::network);
    sources.model->addFavorite(sources.dir.path().toStdString());
    // No name was given for this favourite, so it is read back from the model; the temporary
    // folder is called something else in each run.
    const std::string favoriteName = sources.model->favorites()[0].displayName.toStdString();
    // The external section appears between the other two, and an external and a network volume
    // share it.
    EXPECT_EQ(rows(), (std::vector<std::string>{"# This Computer", "File System", "home",
                                                "# External & Network Volumes", "STICK", "nas",
                                                "# Favorite Folders", favoriteName}));

    sources.unmount("/media/u/STICK");
    sources.unmount("/mnt/nas");
    // With its last volume gone the section's header goes as well, and the rows are back where
    // they were apart from the favourite.
    EXPECT_EQ(rows(), (std::vector<std::string>{"# This Computer", "File System", "home",
                                                "# Favorite Folders", favoriteName}));
}

TEST_F(SidebarViewTest, SelectionFollowsTheModelBothWaysWithoutEchoes) {
    sources.mounted.push_back(test::mountedVolume("/media/u/STICK", VolumeLocation::external));
    sources.make();
    sources.model->addFavorite(sources.dir.filePath("favorites").toStdString());
    makeView();
    SidebarViewModel& model = *sources.model;
    // Counts the changes of the model's selection. A view that answered a change with a write of
    // its own would show up as a count too high.
    QSignalSpy writes(&model, &SidebarViewModel::selectedSourceIDChanged);
    const QUuid thisComputer = model.thisComputer().id;
    const QUuid stick = model.volumes()[0].id;

    // A click reaches the model one turn of the event loop later.
    click(items().indexOf(stick));
    EXPECT_EQ(highlighted(), stick);
    EXPECT_EQ(model.selectedSourceID(), std::nullopt) << "not before the click is over";
    QCoreApplication::processEvents();
    EXPECT_EQ(model.selectedSourceID(), stick);
    EXPECT_EQ(writes.count(), 1);

    // Choosing the row that is already chosen changes nothing.
    click(items().indexOf(stick));
    QCoreApplication::processEvents();
    EXPECT_EQ(writes.count(), 1);

    // A change made elsewhere moves the highlight at once, and nothing is written back.
    model.setSelectedSourceID(thisComputer);
    EXPECT_EQ(highlighted(), thisComputer);
    QCoreApplication::processEvents();
    // One for the click and one for the call above.
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(model.selectedSourceID(), thisComputer);

    // Mounts, capacity answers and new favourites keep the highlight and write nothing.
    sources.capacities->set("/media/u/NEW", {.total = 64, .available = 32});
    sources.mount("/media/u/NEW", VolumeLocation::external);
    sources.settle();
    // Index 1 is the new volume; the stick, still mounted, is index 0.
    EXPECT_EQ(model.volumes()[1].volumeTotalCapacity, 64);
    sources.model->addFavorite(sources.dir.path().toStdString());
    // The row above the favourites goes away while the highlight is on another row, which must
    // neither move nor be written again.
    sources.unmount("/media/u/STICK");
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted(), thisComputer);
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(model.selectedSourceID(), thisComputer);

    // Removing the selected favourite clears the selection, and the highlight goes with it.
    const QUuid favorite = favoriteId(0);
    click(items().indexOf(favorite));
    QCoreApplication::processEvents();
    ASSERT_EQ(model.selectedSourceID(), favorite);
    model.removeFavorite(favorite);
    EXPECT_EQ(model.selectedSourceID(), std::nullopt);
    EXPECT_EQ(highlighted(), std::nullopt);
    QCoreApplication::processEvents();
    // Clicks are passed on a turn late, so an outdated one could still be waiting when the
    // favourite is removed. Running the loop once more shows that none sets the removed ID again.
    EXPECT_EQ(model.selectedSourceID(), std::nullopt) << "no late echo brings it back";

    // An unmounted selected volume leaves no highlight and keeps the model's selection.
    const QUuid fresh = model.volumes()[0].id;
    model.setSelectedSourceID(fresh);
    EXPECT_EQ(highlighted(), fresh);
    // Taken after the selection above, so the comparison at the end covers the unmount alone.
    const int before = int(writes.count());
    sources.unmount("/media/u/NEW");
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted(), std::nullopt);
    // The view must not pass its lost highlight on as an empty selection: the source stays chosen
    // although it has no row now.
    EXPECT_EQ(model.selectedSourceID(), fresh);
    EXPECT_EQ(writes.count(), before);
}

TEST_F(SidebarViewTest, TheArrowKeysPassOverHeadersAndTheSelectionFollowsALaterTurn) {
    sources.mounted.push_back(test::mountedVolume("/media/u/STICK", VolumeLocation::external));
    sources.make();
    sources.model->addFavorite(sources.dir.path().toStdString());
    makeView();
    const QUuid thisComputer = sources.model->thisComputer().id;
    click(items().indexOf(thisComputer));
    QCoreApplication::processEvents();
    list().setFocus();
    // The rows below the startup disk are a header, the stick, another header and the favourite,
    // so two presses are enough to reach the favourite.
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), sources.model->volumes()[0].id) << "past the external section's header";
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), favoriteId(0)) << "past the favourites' header";
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), favoriteId(0)) << "nothing below the last row";
    // The highlight has moved twice but the event loop has not run, so the model still has the
    // clicked source. The next turn takes it straight to the last row reached.
    EXPECT_EQ(sources.model->selectedSourceID(), thisComputer);
    QCoreApplication::processEvents();
    EXPECT_EQ(sources.model->selectedSourceID(), favoriteId(0));
}

TEST_F(SidebarViewTest, CapacityAnswersAndMountsChangeRowsInPlace) {
    sources.mounted.push_back(test::mountedVolume("/media/u/STICK", VolumeLocation::external));
    sources.capacities->hold("/media/u/STICK");
    sources.make();
    makeView();
    // Run while the stick's read is still held, so that the startup disk's answer is in and the
    // stick's is not.
    sources.settle(1);
    // A persistent index follows its row when others come or go and turns invalid when the row is
    // removed. If it is still valid at the end, the row was kept and not rebuilt.
    const QPersistentModelIndex stick = items().indexOf(sources.model->volumes()[0].id);
    const QPersistentModelIndex startup = items().indexOf(sources.model->thisComputer().id);
    EXPECT_EQ(stick.data(SidebarItemModel::statusTextRole).toString(), "")
        << "a source whose capacity read hangs shows without a caption";
    // The units are decimal: 1000 bytes read as 1 kB, and smaller amounts are given in bytes.
    EXPECT_EQ(startup.data(SidebarItemModel::statusTextRole).toString(), "400 bytes free of 1 kB");

    // The spies start after the list is filled, so they count only what the capacity answer and
    // the mount below cause.
    QSignalSpy resets(&items(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(&items(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&items(), &QAbstractItemModel::dataChanged);
    sources.capacities->set("/media/u/STICK", {.total = 64'000'000'000, .available = 16'000'000'000});
    sources.capacities->releaseAll();
    sources.settle();
    sources.mount("/mnt/other", VolumeLocation::external);
    // A reset or a removal would cost the list its highlight and scroll position even if the same
    // rows came back.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removals.count(), 0);
    // At least one, as the number of change signals is left open; that the caption changed is
    // checked below.
    EXPECT_GE(changes.count(), 1);
    ASSERT_TRUE(stick.isValid());
    EXPECT_EQ(stick.data(SidebarItemModel::statusTextRole).toString(), "16 GB free of 64 GB");
    EXPECT_EQ(startup.row(), 0);
}

TEST_F(SidebarViewTest, ARightClickOnARowNeitherSelectsNorScansIt) {
    sources.make();
    sources.model->addFavorite(sources.dir.path().toStdString());
    makeView();
    const QUuid thisComputer = sources.model->thisComputer().id;
    // Another row than the one right-clicked is chosen first, so that a move of the selection
    // would be noticed.
    click(items().indexOf(thisComputer));
    QCoreApplication::processEvents();
    const QModelIndex favorite = items().indexOf(favoriteId(0));
    QTest::mouseClick(list().viewport(), Qt::RightButton, Qt::NoModifier,
                      list().visualRect(favorite).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted(), thisComputer);
    EXPECT_EQ(sources.model->selectedSourceID(), thisComputer);
    // The current index is kept apart from the selection, and the arrow keys start from it. The
    // selection could look right while the next key press went on from the favourite.
    EXPECT_EQ(list().currentIndex(), items().indexOf(thisComputer))
        << "the keyboard goes on from the chosen row";
}

TEST_F(SidebarViewTest, TheMenuKeyOpensTheCurrentFavouritesMenu) {
    sources.make();
    sources.model->addFavorite(sources.dir.path().toStdString());
    makeView();
    click(items().indexOf(favoriteId(0)));
    list().setFocus();
    // The signal is watched because it carries the position for which the menu was asked.
    QSignalSpy menu(&list(), &QWidget::customContextMenuRequested);
    // Queued before the key press: a menu run with exec would hold up the test in its own event
    // loop, and this timer fires inside that loop and closes it.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTest::keyClick(&list(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menu.count(), 1);
    // For a scroll area the signal's position is in viewport coordinates, which is what indexAt
    // takes. It must lie on the favourite's row although the mouse played no part.
    EXPECT_EQ(list().indexAt(menu.at(0).at(0).toPoint()), items().indexOf(favoriteId(0)));
}

TEST_F(SidebarViewTest, AddingAFavoriteTakesOnlyFoldersWhoseBytesComeBack) {
    sources.make();
    makeView();
    SidebarViewModel& model = *sources.model;
    // What the chooser will return: nullopt stands for a cancelled dialog. The lambda holds it by
    // reference, so a new value applies to the next call without setting the chooser again.
    std::optional<QString> answer;
    int asked = 0;
    ShellTestAccess::setFolderChooser(*view, [&](QWidget*) {
        ++asked;
        return answer;
    });
    QSignalSpy selections(&model, &SidebarViewModel::selectedSourceIDChanged);

    // Cancelled: nothing happens.
    ShellTestAccess::addButton(*view)->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model.favorites().isEmpty());

    // A new folder is added, neither selected nor scanned; its name may be anything UTF-8.
    const QByteArray base = QFile::encodeName(sources.dir.path());
    const std::string emoji = base.toStdString() + "/\xF0\x9F\x93\x81 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    // Made with the system call, so the folder has exactly these bytes as its name, without a
    // conversion by Qt.
    ASSERT_EQ(::mkdir(emoji.c_str(), 0700), 0);
    // The dialog hands back text, so the path is decoded here and has to be turned into the same
    // bytes again by the view.
    answer = QFile::decodeName(QByteArray::fromStdString(emoji));
    view->chooseFavoriteFolder();
    ASSERT_EQ(model.favorites().size(), 1);
    EXPECT_EQ(model.favorites()[0].url, emoji);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(model.selectedSourceID(), std::nullopt);

    // The same folder again, also with a trailing slash: no second favourite.
    answer = QFile::decodeName(QByteArray::fromStdString(emoji + "/"));
    view->chooseFavoriteFolder();
    // Neither a second entry nor a refusal: a folder already in the list is passed over quietly.
    EXPECT_EQ(model.favorites().size(), 1);
    EXPECT_TRUE(refused.empty());

    // A name that is not UTF-8 comes back from the dialog's text as other bytes: refused,
    // rather than adding a favourite that names nothing.
    const std::string latin1 = base.toStdString() + "/caf\xE9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0700), 0);
    // The lone byte E9 is not valid UTF-8. It decodes to the replacement character, which encodes
    // as the three bytes EF BF BD, so the path that comes back is not that of the folder just
    // made.
    answer = QFile::decodeName(QByteArray::fromStdString(latin1));
    view->chooseFavoriteFolder();
    // A file is no folder either, nor a link to one, nor a dangling link.
    const std::string file = base.toStdString() + "/plain";
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    // An empty target marks the plain file made above, for which no link is needed. The link
    // targets are relative, so they are looked up beside the link: plain is there and gone is not.
    for (const auto& [name, target] :
         {std::pair{"/plain", ""}, {"/fileLink", "plain"}, {"/dangling", "gone"}}) {
        const std::string path = base.toStdString() + name;
        if (*target) {
            ASSERT_EQ(::symlink(target, path.c_str()), 0);
        }
        answer = QString::fromStdString(path);
        view->chooseFavoriteFolder();
    }
    EXPECT_EQ(model.favorites().size(), 1);
    // The Latin-1 folder, the file and the two links make four.
    EXPECT_EQ(refused.size(), 4u);

    // A link to a folder is a folder for the scanner, and is kept as the link.
    const std::string link = base.toStdString() + "/link";
    // The target is already a favourite by its own path. That the link becomes a second entry
    // shows that links are not resolved when duplicates are looked for.
    ASSERT_EQ(::symlink(emoji.c_str(), link.c_str()), 0);
    answer = QString::fromStdString(link);
    view->chooseFavoriteFolder();
    ASSERT_EQ(model.favorites().size(), 2);
    EXPECT_EQ(model.favorites()[1].url, link);
    EXPECT_EQ(refused.size(), 4u);
}

TEST_F(SidebarViewTest, TheFavoriteMenuRescansRemovesAndShowsInTheFileManager) {
    sources.make();
    sources.model->addFavorite(sources.dir.path().toStdString());
    makeView();
    // A copy, because the favourite is removed from the model further down and its ID and path are
    // needed for the comparisons.
    const ScanSource favorite = sources.model->favorites()[0];

    QMenu menu;
    // Fills a menu of the test's own, so the actions can be triggered without opening a popup.
    ShellTestAccess::populateFavoriteMenu(*view, menu, favorite);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Rescan");
    EXPECT_EQ(actions[1]->text(), "Remove from Favorites");
    EXPECT_EQ(actions[2]->text(), "Show in File Manager");

    actions[0]->trigger();
    EXPECT_EQ(rescanned, std::vector<QUuid>{favorite.id});
    actions[2]->trigger();
    EXPECT_EQ(revealed, std::vector<std::string>{favorite.url});
    // Triggered last, as it takes away the favourite that the other two actions work on.
    actions[1]->trigger();
    EXPECT_TRUE(sources.model->favorites().isEmpty());
    EXPECT_EQ(rows().back(), "No favorites yet");
}

TEST_F(SidebarViewTest, ARestrictedSourceShowsThePermissionWarningWithItsToolTip) {
    sources.make();
    // Recorded before the view is made, so the warning has to come from the state the model
    // already holds and not from a change signal.
    sources.model->recordScan(sources.model->thisComputer().id, QDateTime::currentDateTime(), 123, true);
    makeView();
    const QModelIndex row = items().indexOf(sources.model->thisComputer().id);
    // The role carries the kind as a number, so it is turned back into the enum before it is
    // compared.
    EXPECT_EQ(SourceStatusLine::Kind(row.data(SidebarItemModel::statusKindRole).toInt()),
              SourceStatusLine::Kind::restricted);
    EXPECT_TRUE(row.data(Qt::ToolTipRole).toString().contains("permission"));
}

} // namespace
} // namespace qv
