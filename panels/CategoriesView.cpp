/*
 * Shows the category summaries as a share bar, a total and an expandable list, and turns clicks,
 * the space key and the context menu into selection, checkbox and expansion changes. View model
 * signals lead to refresh(), which picks one of three pages, refills the bar and reopens the
 * categories the user had open, after the tree model has reset itself. The nested delegate paints
 * rows from the summaries and from the view's own selectedNodeID_, as the tree's built-in
 * selection is off. Its rectangles also decide what a click or tooltip hits, so painting and hit
 * testing must keep the same geometry.
 */
#include "panels/CategoriesView.h"

#include "items/CleanupCheckbox.h"
#include "items/Divider.h"
#include "items/FileRowContextMenu.h"
#include "items/ItemInfoView.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "panels/CategoriesTreeModel.h"
#include "panels/ClickReportingView.h"
#include "panels/DistributionBar.h"
#include "panels/PanelRowDelegate.h"
#include "panels/PanelWidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace qv {

// Without a default label, compilers that check enum switches can report a category missing here;
// the return after the switch covers values outside the enumeration. symbolName() and color() are
// built alike, so a new category needs a case in each of the three.
QString displayName(FileCategory category) {
    switch (category) {
    case FileCategory::applications:
        return QObject::tr("Applications");
    case FileCategory::photos:
        return QObject::tr("Photos & Images");
    case FileCategory::videos:
        return QObject::tr("Videos");
    case FileCategory::audio:
        return QObject::tr("Audio");
    case FileCategory::documents:
        return QObject::tr("Documents");
    case FileCategory::archives:
        return QObject::tr("Archives & Disk Images");
    case FileCategory::developer:
        return QObject::tr("Developer");
    case FileCategory::system:
        return QObject::tr("System & Support");
    case FileCategory::other:
        return QObject::tr("Other");
    }
    return QObject::tr("Other");
}

Symbol symbolName(FileCategory category) {
    switch (category) {
    case FileCategory::applications:
        return Symbol::appBadge;
    case FileCategory::photos:
        return Symbol::photo;
    case FileCategory::videos:
        return Symbol::film;
    case FileCategory::audio:
        return Symbol::musicNote;
    case FileCategory::documents:
        return Symbol::docText;
    case FileCategory::archives:
        return Symbol::shippingBox;
    case FileCategory::developer:
        return Symbol::hammer;
    case FileCategory::system:
        return Symbol::gearshape2;
    case FileCategory::other:
        return Symbol::questionFolder;
    }
    return Symbol::questionFolder;
}

// The desktop's standard named colours, as the other platform's toolkit defines them.
QColor color(FileCategory category) {
    switch (category) {
    case FileCategory::applications:
        return QColor(0x00, 0x7a, 0xff); // blue
    case FileCategory::photos:
        return QColor(0x34, 0xc7, 0x59); // green
    case FileCategory::videos:
        return QColor(0xaf, 0x52, 0xde); // purple
    case FileCategory::audio:
        return QColor(0xff, 0x2d, 0x55); // pink
    case FileCategory::documents:
        return QColor(0xff, 0x95, 0x00); // orange
    case FileCategory::archives:
        return QColor(0xa2, 0x84, 0x5e); // brown
    case FileCategory::developer:
        return QColor(0x30, 0xb0, 0xc7); // teal
    case FileCategory::system:
        return QColor(0x8e, 0x8e, 0x93); // gray
    case FileCategory::other:
        return QColor(0x58, 0x56, 0xd6); // indigo
    }
    return QColor(0x8e, 0x8e, 0x93);
}

namespace {

constexpr int kCheckboxWidth = 22;
constexpr int kIconSize = 16;
constexpr int kShareBarWidth = 80;
constexpr int kSizeWidth = 84;

using RowKind = CategoriesTreeModel::RowKind;

} // namespace

// Draws the three kinds of rows: a category's line, one of its files, the footer.
class CategoriesView::Delegate : public QStyledItemDelegate {
public:
    Delegate(CategoriesView* view) : QStyledItemDelegate(view), view_(view) {}

    // Where a file row's checkbox and size text sit.
    static QRect checkboxRect(const QRect& row) {
        return QRect(row.left(), row.top(), kCheckboxWidth, row.height());
    }
    // The area hugs the text at the right edge: with a row spanning x 0 to 299 and a text 50 wide,
    // width is 54 and the area runs from 241 to 294. Callers must pass the metrics of the font the
    // size is drawn in, or the tooltip area and the text drift apart.
    QRect sizeRect(const QRect& row, const QFontMetrics& metrics, const QString& text) const {
        const int width = metrics.horizontalAdvance(text) + 4;
        return QRect(row.right() - width - 4, row.top(), width, row.height());
    }

    // Heights differ by kind, which is why the tree must not assume uniform rows. With a line
    // height of 16 a category row is 28 high and a file row 22; the footer is measured in the
    // caption font that paint() uses for it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = option.fontMetrics.height();
        switch (view_->treeModel_->kindOf(index)) {
        case RowKind::category:
            return {200, std::max(line, 20) + 8};
        case RowKind::file:
            return {200, std::max(line, kIconSize) + 6};
        case RowKind::footer:
            return {200, QFontMetrics(captionFont(option.font)).height() + 6};
        }
        return {200, line + 6};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const CategoriesViewModel::Summary* summary = view_->treeModel_->summaryOf(index);
        if (!summary)
            return;
        QStyleOptionViewItem background = option;
        // Selection is drawn from selectedNodeID_ alone: the flag passed in is dropped and set
        // again just for the file with that id. Category and footer rows have no file, so they
        // never look selected.
        background.state &= ~QStyle::State_Selected;
        const FileNodePtr file = view_->treeModel_->fileAt(index);
        if (file && view_->selectedNodeID_ == file->id())
            background.state |= QStyle::State_Selected;
        PanelRowDelegate::paintBackground(painter, background);
        const QPalette& palette = option.palette;
        const QColor text = background.state.testFlag(QStyle::State_Selected)
                                ? palette.color(QPalette::HighlightedText)
                                : palette.color(QPalette::Text);
        painter->save();
        switch (view_->treeModel_->kindOf(index)) {
        case RowKind::category:
            paintCategory(*painter, option, *summary, text);
            break;
        case RowKind::file:
            paintFile(*painter, option, *file, text);
            break;
        case RowKind::footer: {
            painter->setFont(captionFont(option.font));
            QColor tertiary = palette.color(QPalette::Text);
            tertiary.setAlphaF(0.35f);
            painter->setPen(tertiary);
            // 28 from the left edge is where paintFile() puts a file's icon (22 + 6), so the
            // footer lines up with the icons above it.
            painter->drawText(option.rect.adjusted(28, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              CategoriesTreeModel::footerText(*summary).value_or(QString()));
            break;
        }
        }
        painter->restore();
    }

    // Replaces the default tooltip for file rows. The checkbox area wins, then the size text if
    // the file has a non-empty shared storage explanation, then the path; other rows keep the base
    // behaviour.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const FileNodePtr file = view_->treeModel_->fileAt(index);
        if (!file)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString size = allocatedSizeText(*file);
        QString tip;
        if (checkboxRect(option.rect).contains(event->pos()))
            tip = cleanupCheckboxAppearance(*file, *view_->cleanupListStore_, *view_->settingsStore_).toolTip;
        else if (const auto explanation = sharedStorageExplanation(*file);
                 explanation && !explanation->isEmpty() &&
                 sizeRect(option.rect, QFontMetrics(option.font), size).contains(event->pos()))
            tip = *explanation;
        else
            tip = displayPath(*file);
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }

private:
    // Lays out from both ends: symbol at the left, size and share bar in fixed columns at the
    // right, then name and file count in what remains. For a row spanning x 0 to 299 the size
    // takes 211 to 294, the bar 123 to 202, and the text has the space from 28 up to 115.
    void paintCategory(QPainter& painter, const QStyleOptionViewItem& option,
                       const CategoriesViewModel::Summary& summary, const QColor& text) const {
        QRect row = option.rect.adjusted(0, 2, -4, -2);
        const QColor tint = color(summary.category);
        paintSymbol(painter, symbolName(summary.category),
                    QRectF(row.left() + 2, row.center().y() - 8, 16, 16), tint);
        int x = row.left() + 20 + 8;

        const QString sizeText = byteCountText(summary.totalBytes);
        const QRect size(row.right() - kSizeWidth, row.top(), kSizeWidth, row.height());
        painter.setFont(option.font);
        painter.setPen(text);
        painter.drawText(size, Qt::AlignRight | Qt::AlignVCenter, sizeText);

        const QRect bar(size.left() - 8 - kShareBarWidth, row.center().y() - 2, kShareBarWidth, 5);
        QColor track = option.palette.color(QPalette::Mid);
        track.setAlphaF(0.3f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(bar, 2.5, 2.5);
        const double share = std::clamp(summary.fraction, 0.0, 1.0);
        // A small share still shows as a sliver: 0.01 of 80 would be 0.8 wide and is drawn 2.5
        // wide. A share of 0 draws the track alone.
        if (share > 0) {
            painter.setBrush(tint);
            painter.drawRoundedRect(
                QRectF(bar.left(), bar.top(), std::max(2.5, bar.width() * share), bar.height()), 2.5, 2.5);
        }

        const int textRight = bar.left() - 8;
        const QString name = displayName(summary.category);
        painter.setPen(text);
        painter.setFont(option.font);
        const QFontMetrics nameMetrics(painter.font());
        // The name is served first and elided only when it exceeds the whole text space; max()
        // keeps the width from going negative in a narrow panel.
        const int nameWidth = std::min(nameMetrics.horizontalAdvance(name) + 1, std::max(0, textRight - x));
        painter.drawText(QRect(x, row.top(), nameWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(name, Qt::ElideRight, nameWidth));
        x += nameWidth + 8;
        // The count gets what the name leaves: with x at 28, textRight at 115 and a name 50 wide,
        // x moves to 87 and 28 remain. With nothing left the count is not drawn.
        if (x < textRight) {
            const QFont caption = captionFont(option.font);
            painter.setFont(caption);
            painter.setPen(secondaryTextColor(option.palette));
            const QFontMetrics metrics(caption);
            painter.drawText(QRect(x, row.top(), textRight - x, row.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(CategoriesTreeModel::fileCountText(summary.fileCount),
                                                Qt::ElideRight, textRight - x));
        }
    }

    void paintFile(QPainter& painter, const QStyleOptionViewItem& option, const FileNode& file,
                   const QColor& text) const {
        const QRect row = option.rect;
        PanelRowDelegate::paintRowCheckbox(painter, option.palette, checkboxRect(row), file, true,
                                           *view_->cleanupListStore_, *view_->settingsStore_);
        int x = row.left() + kCheckboxWidth + 6;
        icon(file).paint(&painter, QRect(x, row.center().y() - kIconSize / 2, kIconSize, kIconSize));
        x += kIconSize + 6;
        painter.setFont(option.font);
        const QFontMetrics metrics(painter.font());
        const QString size = allocatedSizeText(file);
        const QRect sizeArea = sizeRect(row, metrics, size);
        painter.setPen(secondaryTextColor(option.palette));
        painter.drawText(sizeArea, Qt::AlignRight | Qt::AlignVCenter, size);
        // The size is not shortened; the name gives way instead, cut in the middle so that its
        // start and end stay readable.
        const int nameWidth = std::max(0, sizeArea.left() - 8 - x);
        painter.setPen(text);
        painter.drawText(QRect(x, row.top(), nameWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(displayName(file), Qt::ElideMiddle, nameWidth));
    }

    CategoriesView* view_;
};

CategoriesView::CategoriesView(CategoriesViewModel* viewModel, CleanupListStore* cleanupListStore,
                               SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), callbacks_(std::move(callbacks)) {
    pages_ = makeStatePages(this);

    emptyState_ = makeEmptyState(Symbol::grid2x2, tr("Scan a source to see its storage by category"), pages_);
    pages_->addWidget(emptyState_);
    // Before the first figures of a new tree are in.
    updatingState_ = new QWidget(pages_);
    auto* updatingLayout = new QVBoxLayout(updatingState_);
    updatingLayout->addStretch(1);
    QLabel* waiting = makeUpdatingLabel(updatingState_);
    waiting->show();
    updatingLayout->addWidget(waiting, 0, Qt::AlignHCenter);
    updatingLayout->addStretch(1);
    pages_->addWidget(updatingState_);

    content_ = new QWidget(pages_);
    auto* contentLayout = makeFlushColumn(content_);
    auto* header = new QWidget(content_);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    headerLayout->setSpacing(6);
    bar_ = new DistributionBar(header);
    headerLayout->addWidget(bar_);
    auto* totalLine = new QHBoxLayout;
    totalLine->setContentsMargins(0, 0, 0, 0);
    total_ = secondaryLabel(QString(), header);
    total_->setFont(captionFont(font()));
    totalLine->addWidget(total_, 1);
    updating_ = makeUpdatingLabel(header);
    totalLine->addWidget(updating_);
    headerLayout->addLayout(totalLine);
    contentLayout->addWidget(header);
    contentLayout->addWidget(new Divider(content_));

    // The model connects to summariesChanged in its constructor, so it must be built before
    // refresh() is connected below: Qt calls slots in connection order, and the reset has to come
    // first. The other way round, the reset would collapse the rows that restoreExpanded() had
    // just opened.
    treeModel_ = new CategoriesTreeModel(viewModel_, this);
    auto* tree = new ClickReportingView<QTreeView>(content_);
    tree_ = tree;
    tree_->setModel(treeModel_);
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    // handleClick() does the toggling; a built-in double click toggle would act on top of it.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setUniformRowHeights(false);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setMouseTracking(true);
    delegate_ = new Delegate(this);
    tree_->setItemDelegate(delegate_);
    contentLayout->addWidget(tree_, 1);
    pages_->addWidget(content_);

    // A press on a category's arrow opens or closes it inside the tree already; the click
    // that follows must not turn it back.
    tree->onPress = [this](const QModelIndex& index) {
        pressedWasExpanded_ = index.isValid() && tree_->isExpanded(index);
    };
    tree->onClick = [this](const QModelIndex& index, QPoint position, ClickModifiers modifiers) {
        handleClick(index, position, modifiers);
    };
    tree->onSpace = [this](const QModelIndex& index) {
        // Space acts on the row directly: a file's checkbox or a category's expansion. A footer
        // row has neither, so nothing happens.
        if (const FileNodePtr file = treeModel_->fileAt(index))
            toggleCleanupMembership(file, *cleanupListStore_, *settingsStore_);
        else if (treeModel_->kindOf(index) == RowKind::category)
            tree_->setExpanded(index, !tree_->isExpanded(index));
    };
    // Remembered by category, not by row, because a refresh may reorder the rows by size. While
    // restoring_ is set the change came from the code itself and the record stays as it is.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!restoring_)
            if (const auto* summary = treeModel_->summaryOf(index))
                expandedCategories_.insert(summary->category);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!restoring_)
            if (const auto* summary = treeModel_->summaryOf(index))
                expandedCategories_.erase(summary->category);
    });
    connect(tree_, &QTreeView::customContextMenuRequested, this, &CategoriesView::showRowMenu);

    // Checkbox state is read from the two stores at paint time and is not model data, so a store
    // change needs a repaint but no model reset.
    const auto repaintRows = [this] { tree_->viewport()->update(); };
    connect(cleanupListStore_, &CleanupListStore::includedIDsChanged, this, repaintRows);
    connect(settingsStore_, &SettingsStore::allowDeletingHiddenFilesChanged, this, repaintRows);
    connect(viewModel_, &CategoriesViewModel::summariesChanged, this, &CategoriesView::refresh);
    connect(viewModel_, &CategoriesViewModel::updatingChanged, this, &CategoriesView::refresh);
    refresh();
}

CategoriesView::~CategoriesView() = default;

void CategoriesView::refresh() {
    const auto& summaries = viewModel_->summaries();
    const bool isUpdating = viewModel_->isUpdating();
    // Existing figures stay visible during an update, with the label in the header as the hint;
    // the waiting page appears only while there are no figures yet, and the empty page when no
    // update is under way either.
    pages_->setCurrentWidget(!summaries.empty() ? content_ : isUpdating ? updatingState_ : emptyState_);
    updating_->setVisible(isUpdating);
    std::vector<DistributionBar::Segment> segments;
    for (const auto& summary : summaries)
        segments.push_back(
            {summary.fraction, color(summary.category),
             tr("%1: %2").arg(displayName(summary.category), byteCountText(summary.totalBytes))});
    bar_->setSegments(std::move(segments));
    total_->setText(tr("%1 categorized").arg(byteCountText(viewModel_->totalBytes())));
    restoreExpanded();
}

// A reset collapses every row; the categories the user opened open again.
void CategoriesView::restoreExpanded() {
    // The guard keeps the expanded handler from inserting into expandedCategories_ while the loop
    // iterates over it.
    restoring_ = true;
    for (FileCategory category : expandedCategories_) {
        const QModelIndex index = treeModel_->indexOf(category);
        // A category that has no files now has no row; it stays in the set and opens again if it
        // comes back.
        if (index.isValid())
            tree_->expand(index);
    }
    restoring_ = false;
}

// For the host: it repaints without emitting, so a selection set from outside does not echo back
// as a user edit. selectNode() is the path for user actions and emits even when the id was
// selected already.
void CategoriesView::setSelectedNodeID(std::optional<int64_t> id) {
    if (selectedNodeID_ == id)
        return;
    selectedNodeID_ = id;
    tree_->viewport()->update();
}

void CategoriesView::selectNode(int64_t id) {
    setSelectedNodeID(id);
    Q_EMIT selectedNodeIDEdited(id);
}

void CategoriesView::handleClick(const QModelIndex& index, QPoint position, ClickModifiers) {
    switch (treeModel_->kindOf(index)) {
    case RowKind::category:
        // If the state differs from that at the press, the arrow has already toggled the row:
        // closed at the press, open now, so nothing is left to do. A click beside the arrow finds
        // closed and closed, and opens it.
        if (tree_->isExpanded(index) == pressedWasExpanded_)
            tree_->setExpanded(index, !pressedWasExpanded_);
        return;
    case RowKind::file: {
        const FileNodePtr file = treeModel_->fileAt(index);
        // visualRect() is the rectangle the row was painted in, indentation included: with a row
        // starting at x 20, x 20 to 41 hits the checkbox and the rest of the row selects the file.
        if (Delegate::checkboxRect(tree_->visualRect(index)).contains(position))
            toggleCleanupMembership(file, *cleanupListStore_, *settingsStore_);
        else
            selectNode(file->id());
        return;
    }
    case RowKind::footer:
        return;
    }
}

void CategoriesView::showRowMenu(const QPoint& position) {
    // Outside the rows indexAt() gives an invalid index, for which fileAt() returns null, so there
    // is no menu there, nor on category and footer rows.
    const QModelIndex index = tree_->indexAt(position);
    const FileNodePtr file = treeModel_->fileAt(index);
    if (!file)
        return;
    // The drill-in item shows for package folders (counted as single files) only.
    const FileRowActions::NodeAction drillInto = [this](const FileNodePtr& node) {
        if (callbacks_.onActivate)
            callbacks_.onActivate(node);
    };
    FileRowActions actions = callbacks_.rowActions;
    actions.onAddFavorite = nullptr;
    // The actions hold the node or its id instead of the index: exec() runs an event loop, during
    // which a refresh can reset the model and make the index stale. infoSheet_ is handed in and
    // replaced; being a QPointer, it turns null when the sheet is destroyed.
    FileRowContextMenu menu = FileRowContextMenu::forRow(
        file, [this, id = file->id()] { selectNode(id); },
        [this, file] { infoSheet_ = openItemInfo(file, this, infoSheet_); }, drillInto, actions,
        cleanupListStore_, settingsStore_);
    QMenu qmenu(this);
    menu.fill(qmenu);
    qmenu.exec(tree_->viewport()->mapToGlobal(position));
}

// Shown anew after another panel took its place, the list starts collapsed.
void CategoriesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, as when the window is minimised; the panel
    // has not been replaced by another then and keeps its open rows.
    if (event->spontaneous())
        return;
    expandedCategories_.clear();
    restoring_ = true;
    tree_->collapseAll();
    restoring_ = false;
}

} // namespace qv
