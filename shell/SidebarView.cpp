#include "shell/SidebarView.h"

#include "items/Symbols.h"
#include "model/SidebarViewModel.h"
#include "model/core/Paths.h"
#include "platform/qt/DesktopKeys.h"
#include "platform/qt/FileRevealer.h"
#include "shell/ShellStyle.h"
#include "shell/SidebarItemModel.h"
#include "shell/SidebarRowDelegate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace qv {

namespace {

// The list itself. A click on a header, the "No favorites yet" note or the empty space
// below the rows leaves the selection as it is (a plain list would clear it, and a
// cleared selection shows the drive gallery). Only the left button chooses a row: a
// choice starts a scan, and a right click asks for the row's menu and nothing more.
class SourceListView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            QTreeView::mousePressEvent(event);
        else
            event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            QTreeView::mouseReleaseEvent(event);
        else
            event->accept();
    }
    // The Menu key and Shift+F10 open the current row's menu, as a right click on it does.
    void keyPressEvent(QKeyEvent* event) override {
        if (!isContextMenuKey(*event)) {
            QTreeView::keyPressEvent(event);
            return;
        }
        if (currentIndex().isValid())
            Q_EMIT customContextMenuRequested(visualRect(currentIndex()).center());
        event->accept();
    }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }
};

// A guard for SidebarView::applyingSelection_.
class Applying {
public:
    // The old value is kept because guards nest: syncSources() holds one while
    // showLocalSelection() makes another. The inner one puts back true, so the outer one's
    // protection lasts to its own end.
    explicit Applying(bool& flag) : flag_(flag), previous_(std::exchange(flag, true)) {}
    ~Applying() { flag_ = previous_; }

private:
    bool& flag_;
    bool previous_;
};

std::optional<QString> chooseWithDialog(QWidget* parent) {
    QFileDialog dialog(parent,
                       QCoreApplication::translate("SidebarView", "Choose a folder to add to Favorites"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QCoreApplication::translate("SidebarView", "Add to Favorites"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // exec() runs a nested event loop, so the sources may change while the dialog is open.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void refuseWithMessage(QWidget* parent, const QString& chosen) {
    QMessageBox::warning(
        parent, QCoreApplication::translate("SidebarView", "Can't Add Folder"),
        QCoreApplication::translate("SidebarView", "\"%1\" can't be added to Favorites: it is not a folder, "
                                                   "or its name can't be read back exactly as it is stored.")
            .arg(chosen));
}

// The chosen folder as the file system's bytes, when it is one. The dialog speaks QString,
// and a name that is not valid UTF-8 comes back with replacement characters: encoded again
// it names nothing (or something else), which stat shows. A link to a folder is taken as
// the link: the scanner scans a linked root as the folder it names.
std::optional<std::string> chosenFolderPath(const QString& chosen) {
    const std::string path = scanRootPath(QFile::encodeName(chosen).toStdString());
    struct stat st {};
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return path;
}

} // namespace

SidebarView::SidebarView(SidebarViewModel* viewModel, std::function<void(const QUuid&)> onRescan,
                         QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), onRescan_(std::move(onRescan)),
      items_(new SidebarItemModel(this)), list_(new SourceListView(this)), addButton_(new QToolButton(this)),
      chooseFolder_(chooseWithDialog),
      refuseFolder_([this](const QString& chosen) { refuseWithMessage(window(), chosen); }),
      revealer_(std::make_unique<DesktopFileRevealer>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    list_->setObjectName(QStringLiteral("sourceList"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setExpandsOnDoubleClick(false);
    list_->setIndentation(0);
    list_->setFrameShape(QFrame::NoFrame);
    // The column paints one background of its own behind the list and the bar.
    list_->viewport()->setAutoFillBackground(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setItemDelegate(new SidebarRowDelegate(list_));
    list_->setModel(items_);
    layout->addWidget(list_, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    addButton_->setObjectName(QStringLiteral("addFavoriteButton"));
    addButton_->setText(tr("Add Favorite Folder"));
    addButton_->setIcon(symbolIcon(Symbol::plus, palette().color(QPalette::ButtonText), kButtonSymbolSizes));
    addButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton_->setAutoRaise(true);
    bar->addWidget(addButton_);
    bar->addStretch(1);
    layout->addLayout(bar);

    // New sections open expanded: there is nothing to fold.
    connect(items_, &QAbstractItemModel::rowsInserted, list_,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    for (int row = first; row <= last; ++row)
                        list_->expand(items_->index(row, 0));
            });
    syncSources();
    list_->expandAll();

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarView::listSelectionChanged);
    connect(list_, &QWidget::customContextMenuRequested, this, &SidebarView::showContextMenu);
    connect(addButton_, &QToolButton::clicked, this, &SidebarView::chooseFavoriteFolder);
    connect(viewModel_, &SidebarViewModel::thisComputerChanged, this, &SidebarView::syncSources);
    connect(viewModel_, &SidebarViewModel::volumesChanged, this, &SidebarView::syncSources);
    connect(viewModel_, &SidebarViewModel::favoritesChanged, this, &SidebarView::syncSources);
    connect(viewModel_, &SidebarViewModel::selectedSourceIDChanged, this,
            &SidebarView::modelSelectionChanged);

    localSelection_ = viewModel_->selectedSourceID();
    showLocalSelection();
}

SidebarView::~SidebarView() = default;

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), sidebarBackground(palette()));
}

void SidebarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the list comes on screen it starts from the model's selection.
    localSelection_ = viewModel_->selectedSourceID();
    showLocalSelection();
}

void SidebarView::syncSources() {
    const Applying applying(applyingSelection_);
    items_->update(SidebarItemModel::sections(viewModel_->thisComputer(), viewModel_->volumes(),
                                              viewModel_->favorites()));
    showLocalSelection();
}

void SidebarView::modelSelectionChanged() {
    const std::optional<QUuid> selected = viewModel_->selectedSourceID();
    // Also ends the round trip of a click: listSelectionChanged() has already stored the id that
    // the model now reports.
    if (selected == localSelection_)
        return;
    localSelection_ = selected;
    showLocalSelection();
}

void SidebarView::listSelectionChanged() {
    // The selection model emits its signal synchronously, so the flag is still set when the view's
    // own change arrives here.
    if (applyingSelection_)
        return;
    std::optional<QUuid> selected;
    const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
    if (!rows.isEmpty())
        if (std::optional<ScanSource> source = items_->sourceAt(rows.constFirst()))
            selected = source->id;
    // Without this, choosing again what is already selected would queue a needless write to the
    // model.
    if (selected == localSelection_)
        return;
    // Stored before the write is queued, so that the model's answering signal finds nothing left
    // to change. The timer is bound to this view and is dropped if the view is destroyed first.
    localSelection_ = selected;
    // The model hears of the user's choice one turn later; by then the click is over.
    QTimer::singleShot(0, this, [this, selected] { viewModel_->setSelectedSourceID(selected); });
}

void SidebarView::showLocalSelection() {
    const Applying applying(applyingSelection_);
    QItemSelectionModel* selection = list_->selectionModel();
    // An invalid row means either no selection or a selected source that isn't listed.
    // localSelection_ is kept in both cases, so a volume that comes back under the same id is
    // highlighted again by the next syncSources().
    const QModelIndex row = localSelection_ ? items_->indexOf(*localSelection_) : QModelIndex();
    if (!row.isValid()) {
        // A selected volume that was unmounted keeps the model's selection, with no highlight.
        selection->clearSelection();
        return;
    }
    // clearSelection() leaves the current index where it was, so a matching current index alone
    // doesn't prove that the row is highlighted.
    if (selection->currentIndex() != row || !selection->isSelected(row))
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
}

void SidebarView::chooseFavoriteFolder() {
    // Cancelling ends quietly; only a choice that fails the check brings up the message.
    const std::optional<QString> chosen = chooseFolder_(window());
    if (!chosen)
        return;
    if (std::optional<std::string> path = chosenFolderPath(*chosen))
        viewModel_->addFavorite(*path);
    else
        refuseFolder_(*chosen);
}

void SidebarView::showContextMenu(const QPoint& position) {
    // The position is in the viewport's coordinates, as indexAt() expects, which is why it is the
    // viewport that maps it to the screen below.
    const std::optional<ScanSource> source = items_->sourceAt(list_->indexAt(position));
    if (!source || source->kind != ScanSourceKind::favoriteFolder)
        return;
    QMenu menu(this);
    populateFavoriteMenu(menu, *source);
    menu.exec(list_->viewport()->mapToGlobal(position));
}

void SidebarView::populateFavoriteMenu(QMenu& menu, const ScanSource& source) {
    // The actions capture copies, not the source itself, so they stay valid if the sources change
    // while the menu is open.
    const QUuid id = source.id;
    const std::string path = source.url;
    connect(menu.addAction(tr("Rescan")), &QAction::triggered, this, [this, id] {
        // Calling an empty std::function would throw, so a sidebar built without a rescan handler
        // does nothing here.
        if (onRescan_)
            onRescan_(id);
    });
    connect(menu.addAction(tr("Remove from Favorites")), &QAction::triggered, this,
            [this, id] { viewModel_->removeFavorite(id); });
    connect(menu.addAction(tr("Show in File Manager")), &QAction::triggered, this,
            [this, path] { revealer_->reveal(path); });
}

} // namespace qv
