/*
 * Builds a stack of four pages (placeholder, nothing found, looking, list) and paints and
 * hit-tests the rows of the list. refresh() picks the page from the home-folder flag and the view
 * model, while changes that affect just the look of the rows lead to a plain repaint. The delegate
 * and handleClick() take their rectangles from the same column functions, so a box is clicked
 * where it is drawn. Painting, clicks, Space and the row menu share one liveness check. The sort
 * order is held by the tree model, and the header buttons are given it again after a change.
 */
#include "panels/SystemJunkView.h"

#include "items/CleanupCheckbox.h"
#include "items/Divider.h"
#include "items/FileRowContextMenu.h"
#include "items/ItemInfoView.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"
#include "items/Symbols.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/Saturating.h"
#include "panels/CleanupClickRules.h"
#include "panels/ClickReportingView.h"
#include "panels/JunkTreeModel.h"
#include "panels/PanelRowDelegate.h"
#include "panels/PanelWidgets.h"
#include "panels/SharedPreviewPanel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace qv {

namespace {

// The widths of the row columns, which the column header repeats.
constexpr int kInset = 10;
constexpr int kSpacing = 6;
constexpr int kCheckboxWidth = 22;
constexpr int kSymbolWidth = 16;
// The header buttons for Size, Confidence and Modified are fixed to these three widths, so a
// change here moves titles and cells together.
constexpr int kSizeWidth = 70;
constexpr int kBadgeWidth = 65;
constexpr int kDateWidth = 100;

struct ItemColumns {
    QRect checkbox, symbol, name, size, badge, date;
};

// Checkbox and symbol are placed from the left, date, badge and size from the right, and the name
// gets what is left between them. In a row 600 wide starting at 0, the checkbox starts at 10 and
// the symbol at 38; the date starts at 490, the badge at 419 and the size at 343. The name then
// runs from 60 for 277 pixels.
ItemColumns itemColumns(const QRect& row) {
    ItemColumns c;
    const int top = row.top(), height = row.height();
    int x = row.left() + kInset;
    c.checkbox = QRect(x, top, kCheckboxWidth, height);
    x += kCheckboxWidth + kSpacing;
    c.symbol = QRect(x, top, kSymbolWidth, height);
    x += kSymbolWidth + kSpacing;
    // QRect::right() is left + width - 1, so 1 is added back to get the true edge before the inset
    // is taken off.
    int right = row.right() + 1 - kInset;
    c.date = QRect(right - kDateWidth, top, kDateWidth, height);
    right -= kDateWidth + kSpacing;
    c.badge = QRect(right - kBadgeWidth, top, kBadgeWidth, height);
    right -= kBadgeWidth + kSpacing;
    c.size = QRect(right - kSizeWidth, top, kSizeWidth, height);
    right -= kSizeWidth + kSpacing;
    // The fixed columns, gaps and insets take 323 pixels. In a row 300 wide the difference would
    // be -23, and the name gets width 0 instead.
    c.name = QRect(x, top, std::max(0, right - x), height);
    return c;
}

struct SectionColumns {
    QRect checkbox, label, count, total;
};

// Lays out a section row with its total at the right inset, which is not above the item rows' size
// column: those have badge and date to the right of it. The checkbox rectangle depends on the row
// alone, so hit-testing the box gives the same answer whatever count text or font is passed.
SectionColumns sectionColumns(const QRect& row, const QFontMetrics& caption, const QString& count) {
    SectionColumns c;
    const int top = row.top(), height = row.height();
    const int x = row.left() + kInset;
    c.checkbox = QRect(x, top, kCheckboxWidth, height);
    int right = row.right() + 1 - kInset;
    c.total = QRect(right - kSizeWidth, top, kSizeWidth, height);
    right -= kSizeWidth + kSpacing;
    // The count column is as wide as its text plus 2 spare pixels, and the label gives way to it.
    // With a count 38 wide in a row of 600, the count starts at 474 and the label runs from 38 for
    // 430 pixels.
    const int countWidth = caption.horizontalAdvance(count) + 2;
    c.count = QRect(right - countWidth, top, countWidth, height);
    right -= countWidth + kSpacing;
    const int labelLeft = x + kCheckboxWidth + kSpacing;
    c.label = QRect(labelLeft, top, std::max(0, right - labelLeft), height);
    return c;
}

QFont semibold(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subheadlineFont(const QFont& base) {
    QFont font = base;
    // A 13 point base gives 11.96 points; a 7.5 point base would give 6.9 and is held at 7.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() * 0.92));
    return font;
}

const QColor kOrange(0xff, 0x95, 0x00);
const QColor kPurple(0xaf, 0x52, 0xde);

// A confidence badge as a widget, for the legend.
class BadgeView : public QWidget {
public:
    BadgeView(JunkConfidence confidence, QWidget* parent) : QWidget(parent), confidence_(confidence) {
        const QFontMetrics metrics(caption2Font(font()));
        // The margins of 10 and 4 must equal those in paintConfidenceBadge(), which works out the
        // badge size again when painting. A smaller widget would cut the badge off.
        setFixedSize(metrics.horizontalAdvance(confidenceText(confidence)) + 10, metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintConfidenceBadge(painter, rect(), Qt::AlignLeft, confidence_, palette(), font());
    }

private:
    JunkConfidence confidence_;
};

} // namespace

// A column title of the junk header: the title and, while it is the sort column, a chevron
// for the direction; the sort column is drawn in the text colour, the others fainter.
class SortHeaderButton : public QAbstractButton {
public:
    SortHeaderButton(const QString& title, JunkSortKey key, Qt::Alignment alignment, QWidget* parent)
        : QAbstractButton(parent), key_(key), alignment_(alignment) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Clicking a title leaves the keyboard focus where it was, so Space goes on working on the
        // rows if they had it.
        setFocusPolicy(Qt::NoFocus);
    }

    JunkSortKey key() const { return key_; }
    // Every button gets the same order and compares the key with its own, so handing one order to
    // all of them also clears the chevron of the former sort column.
    void setSort(JunkSortOrder order) {
        isActive_ = order.key == key_;
        isAscending_ = order.ascending;
        update();
    }
    bool isActive() const { return isActive_; }
    bool isAscending() const { return isAscending_; }

    QSize sizeHint() const override {
        // The 14 pixels beyond the title cover the 12 that the chevron and its gap take when the
        // column is active, so the title need not be shortened then.
        return {fontMetrics().horizontalAdvance(text()) + 14, fontMetrics().height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = isActive_ ? palette().color(QPalette::WindowText)
                                       : secondaryTextColor(palette(), QPalette::WindowText);
        // The chevron and its gap are taken off before the title is elided, so a long title
        // shrinks rather than pushing the chevron out. For a right-aligned button 70 wide with a
        // title 30 wide, the active title starts at 28 and the chevron fills 60 to 70; inactive,
        // the title starts at 40 and ends at the same edge.
        const int chevron = isActive_ ? 10 : 0;
        const int gap = isActive_ ? 2 : 0;
        const int available = std::max(0, width() - chevron - gap);
        const QString title = fontMetrics().elidedText(text(), Qt::ElideRight, available);
        const int textWidth = fontMetrics().horizontalAdvance(title);
        const int total = textWidth + gap + chevron;
        const int x = alignment_.testFlag(Qt::AlignRight) ? width() - total : 0;
        painter.setPen(color);
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (isActive_)
            paintSymbol(painter, isAscending_ ? Symbol::chevronUp : Symbol::chevronDown,
                        QRectF(x + textWidth + gap, (height() - chevron) / 2.0, chevron, chevron), color);
    }

private:
    JunkSortKey key_;
    Qt::Alignment alignment_;
    bool isActive_ = false;
    bool isAscending_ = false;
};

QString confidenceText(JunkConfidence confidence) {
    switch (confidence) {
    case JunkConfidence::high:
        return QObject::tr("High");
    case JunkConfidence::medium:
        return QObject::tr("Medium");
    case JunkConfidence::orphaned:
        return QObject::tr("Orphaned");
    }
    return {};
}

QString confidenceDescription(JunkConfidence confidence) {
    switch (confidence) {
    case JunkConfidence::high:
        return QObject::tr("Very safe to remove \u2014 pre-selected by default");
    case JunkConfidence::medium:
        return QObject::tr("Safe but has a one-time regeneration cost \u2014 not pre-selected");
    case JunkConfidence::orphaned:
        return QObject::tr("Leftovers from uninstalled apps \u2014 review before removing");
    }
    return {};
}

// Sizes the badge from its text, centres it vertically in the frame and sets it against the left
// or right edge. The frame's width does not limit it: a text wider than the column runs past the
// opposite edge.
void paintConfidenceBadge(QPainter& painter, const QRect& frame, Qt::Alignment alignment,
                          JunkConfidence confidence, const QPalette& palette, const QFont& font) {
    const QFont badgeFont = caption2Font(font);
    const QFontMetrics metrics(badgeFont);
    const QString text = confidenceText(confidence);
    const QSize size(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
    const int x = alignment.testFlag(Qt::AlignRight) ? frame.right() + 1 - size.width() : frame.left();
    const QRect badge(QPoint(x, frame.center().y() - size.height() / 2), size);
    QColor fill, ink;
    switch (confidence) {
    case JunkConfidence::high:
        ink = kOrange;
        fill = kOrange;
        fill.setAlphaF(0.18f);
        break;
    case JunkConfidence::medium:
        ink = secondaryTextColor(palette);
        fill = palette.color(QPalette::Text);
        fill.setAlphaF(0.12f);
        break;
    case JunkConfidence::orphaned:
        ink = kPurple;
        fill = kPurple;
        fill.setAlphaF(0.15f);
        break;
    }
    // The save and restore pair keeps the badge's font, pen, brush and antialiasing from reaching
    // whatever the caller draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(badge), 4, 4);
    painter.setFont(badgeFont);
    painter.setPen(ink);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

// Draws the section rows and the item rows.
class SystemJunkView::Delegate : public QStyledItemDelegate {
public:
    // The view is also the parent, so it deletes the delegate and view_ stays valid while rows are
    // painted.
    explicit Delegate(SystemJunkView* view) : QStyledItemDelegate(view), view_(view) {}

    // A section row is the text line plus 10; an item row is at least 16 high before its 6 of
    // padding, so the symbol fits with a small font. A line of 20 gives 30 and 26; a line of 12
    // gives 22 for both. The two kinds can differ, which is why the tree must not use uniform row
    // heights.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = option.fontMetrics.height();
        return view_->treeModel_->isSection(index) ? QSize(300, line + 10)
                                                   : QSize(300, std::max(line, 16) + 6);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        background.state &= ~QStyle::State_Selected;
        if (view_->treeModel_->isSection(index)) {
            // The whole rectangle is filled, which hides the alternating row colour under a
            // section row.
            painter->fillRect(option.rect, option.palette.color(QPalette::Window));
            paintSection(*painter, option, index);
            return;
        }
        PanelRowDelegate::paintBackground(painter, background);
        if (const JunkItem* item = view_->treeModel_->itemAt(index))
            paintItem(*painter, option, *item);
    }

    // Picks the tooltip by the column under the pointer, using the same rectangles as painting.
    // Section rows go to the default handling. A column without a tip of its own, or one with
    // nothing to say, hides a tip still showing from a neighbouring column.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const JunkItem* item = view_->treeModel_->itemAt(index);
        if (!item)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const ItemColumns columns = itemColumns(option.rect);
        const FileNode& node = *item->node;
        QString tip;
        if (columns.checkbox.contains(event->pos())) {
            // A row that is no longer live gets no checkbox tip, as its box cannot be used.
            if (view_->isLive(node))
                tip = cleanupCheckboxAppearance(node, *view_->cleanupListStore_, *view_->settingsStore_)
                          .toolTip;
        } else if (columns.size.contains(event->pos())) {
            if (const auto explanation = sharedStorageExplanation(node);
                explanation && !explanation->isEmpty())
                tip = *explanation;
        } else if (columns.name.contains(event->pos())) {
            tip = displayPath(node);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }

private:
    void paintSection(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const SystemJunkViewModel::CategoryGroup* group = view_->treeModel_->groupOf(index);
        if (!group)
            return;
        const QFont caption = captionFont(option.font);
        const QString count = JunkTreeModel::itemCountText(group->items.size());
        // The row is drawn 2 pixels in from top and bottom; handleClick() makes the same
        // adjustment so that the hit area matches the box.
        const SectionColumns columns =
            sectionColumns(option.rect.adjusted(0, 2, 0, -2), QFontMetrics(caption), count);
        const std::vector<FileNodePtr> live = view_->liveNodesOf(*group);
        // The section box has no mixed look: on only when all its eligible rows are listed.
        const bool isOn = cleanupCheckState(live, *view_->cleanupListStore_, *view_->settingsStore_) == true;
        paintCheckIndicator(painter, option.palette, columns.checkbox, isOn);
        painter.save();
        painter.setFont(semibold(option.font));
        painter.setPen(option.palette.color(QPalette::Text));
        painter.drawText(columns.label, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font())
                             .elidedText(JunkTreeModel::categoryLabel(group->category), Qt::ElideRight,
                                         columns.label.width()));
        painter.setFont(caption);
        painter.setPen(secondaryTextColor(option.palette));
        painter.drawText(columns.count, Qt::AlignRight | Qt::AlignVCenter, count);
        // The rows found live above, not a second look at each one.
        int64_t liveTotal = 0;
        for (const FileNodePtr& node : live)
            liveTotal = satAdd(liveTotal, node->allocatedSize());
        painter.drawText(columns.total, Qt::AlignRight | Qt::AlignVCenter, byteCountText(liveTotal));
        painter.restore();
    }

    void paintItem(QPainter& painter, const QStyleOptionViewItem& option, const JunkItem& item) const {
        const FileNode& node = *item.node;
        const bool isLive = view_->isLive(node);
        const ItemColumns columns = itemColumns(option.rect);
        // The checkbox is painted before the opacity is set below and is told about liveness
        // itself, so the row's fading is not applied to it a second time.
        PanelRowDelegate::paintRowCheckbox(painter, option.palette, columns.checkbox, node, isLive,
                                           *view_->cleanupListStore_, *view_->settingsStore_);
        painter.save();
        // A row whose node left the tree stays listed, faded: it can no longer act.
        if (!isLive)
            painter.setOpacity(kRestrictedRowOpacity);
        const QColor secondary = secondaryTextColor(option.palette);
        // Half of 13 is taken off the centre of the column, which puts the 13 pixel symbol in the
        // middle of its 16 pixel column whatever the row height.
        paintSymbol(painter, node.isDirectory() ? Symbol::folder : Symbol::doc,
                    QRectF(columns.symbol.center().x() - 6.5, columns.symbol.center().y() - 6.5, 13, 13),
                    secondary);
        painter.setFont(option.font);
        painter.setPen(option.palette.color(QPalette::Text));
        painter.drawText(columns.name, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font())
                             .elidedText(displayName(node), Qt::ElideMiddle, columns.name.width()));
        const QFont caption = captionFont(option.font);
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(columns.size, Qt::AlignRight | Qt::AlignVCenter, allocatedSizeText(node));
        paintConfidenceBadge(painter, columns.badge, Qt::AlignRight, item.confidence, option.palette,
                             option.font);
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(columns.date, Qt::AlignRight | Qt::AlignVCenter, modificationDateText(node));
        // Also puts the opacity back, without which the rows painted after a faded one would be
        // faded too.
        painter.restore();
    }

    SystemJunkView* view_;
};

SystemJunkView::SystemJunkView(SystemJunkViewModel* viewModel, CleanupListStore* cleanupListStore,
                               SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), callbacks_(std::move(callbacks)) {
    pages_ = makeStatePages(this);

    // The button exists just when there is a scan to start. Otherwise scanButton_ stays null, and
    // setScanButtonTitle() relies on that.
    if (callbacks_.onScanHomeSource) {
        scanButton_ = new QPushButton(symbolIcon(Symbol::sparkles, palette().color(QPalette::ButtonText)),
                                      tr("Scan Startup Disk for Junk"));
        scanButton_->setDefault(true);
        connect(scanButton_, &QPushButton::clicked, this, [this] { callbacks_.onScanHomeSource(); });
    }
    placeholder_ = makeEmptyState(Symbol::sparkles,
                                  tr("System Junk looks in your home folder. Scan your home folder or the "
                                     "disk that holds it."),
                                  pages_, scanButton_, 10);
    pages_->addWidget(placeholder_);
    emptyState_ = makeEmptyState(Symbol::checkmarkCircle, tr("No system junk found"), pages_);
    pages_->addWidget(emptyState_);
    auto* busy = new QProgressBar;
    // An equal minimum and maximum of 0 makes the bar show endless activity instead of a
    // percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    classifyingState_ = makeEmptyState(Symbol::sparkles, tr("Looking for system junk\u2026"), pages_, busy);
    pages_->addWidget(classifyingState_);

    list_ = new QWidget(pages_);
    auto* listLayout = makeFlushColumn(list_);

    // The summary: how much is very safe to remove, and the legend's button.
    auto* summaryBar = new QWidget(list_);
    summaryBar->setAutoFillBackground(true);
    summaryBar->setBackgroundRole(QPalette::AlternateBase);
    auto* summaryLayout = new QHBoxLayout(summaryBar);
    summaryLayout->setContentsMargins(14, 10, 14, 10);
    summaryLayout->setSpacing(10);
    auto* sparkles = new QLabel(summaryBar);
    sparkles->setPixmap(symbolIcon(Symbol::sparkles, kOrange).pixmap(16, 16));
    summaryLayout->addWidget(sparkles);
    summary_ = new QLabel(summaryBar);
    summary_->setTextFormat(Qt::RichText);
    summary_->setFont(subheadlineFont(font()));
    summaryLayout->addWidget(summary_, 1);
    legendButton_ = new QToolButton(summaryBar);
    legendButton_->setAutoRaise(true);
    legendButton_->setIcon(symbolIcon(Symbol::infoCircle, secondaryTextColor(palette(), QPalette::WindowText),
                                      16, devicePixelRatioF()));
    legendButton_->setToolTip(tr("Confidence Tiers"));
    connect(legendButton_, &QToolButton::clicked, this, &SystemJunkView::toggleLegend);
    summaryLayout->addWidget(legendButton_);
    listLayout->addWidget(summaryBar);
    listLayout->addWidget(new Divider(list_));

    // The column header: select-all, then the sort columns above the rows' columns.
    auto* columnHeader = new HeaderStrip(list_);
    auto* headerLayout = new QHBoxLayout(columnHeader);
    headerLayout->setContentsMargins(kInset, 0, kInset, 0);
    headerLayout->setSpacing(kSpacing);
    selectAll_ = new CleanupGroupCheckbox(
        cleanupListStore_, settingsStore_,
        [this]() -> std::span<const FileNodePtr> {
            // The span returned points into liveNodes_, a member, because a local vector would be
            // gone by the time the checkbox reads it. The next call rebuilds the vector and makes
            // an earlier span invalid, so a span must not be kept. Building it anew each time
            // leaves out rows that have died since.
            liveNodes_.clear();
            for (const auto& group : viewModel_->groups())
                for (const FileNodePtr& node : liveNodesOf(group))
                    liveNodes_.push_back(node);
            return liveNodes_;
        },
        columnHeader);
    selectAll_->setFixedWidth(kCheckboxWidth);
    headerLayout->addWidget(selectAll_);
    headerLayout->addSpacing(kSymbolWidth);
    // A width of 0 marks the column that stretches: Name is left-aligned and takes the free space,
    // while the others are right-aligned with fixed widths. The titles are only marked for
    // translation here and looked up by tr() in the loop.
    const struct {
        const char* title;
        JunkSortKey key;
        int width;
    } columns[] = {{QT_TR_NOOP("Name"), JunkSortKey::name, 0},
                   {QT_TR_NOOP("Size"), JunkSortKey::size, kSizeWidth},
                   {QT_TR_NOOP("Confidence"), JunkSortKey::confidence, kBadgeWidth},
                   {QT_TR_NOOP("Modified"), JunkSortKey::modified, kDateWidth}};
    for (const auto& column : columns) {
        auto* button = new SortHeaderButton(tr(column.title), column.key,
                                            column.width ? Qt::AlignRight : Qt::AlignLeft, columnHeader);
        if (column.width)
            button->setFixedWidth(column.width);
        headerLayout->addWidget(button, column.width ? 0 : 1);
        // The key is captured by value, as column is gone once the loop has ended.
        connect(button, &QAbstractButton::clicked, this, [this, key = column.key] { chooseSortColumn(key); });
        sortButtons_.push_back(button);
    }
    listLayout->addWidget(columnHeader);
    listLayout->addWidget(new Divider(list_));

    treeModel_ = new JunkTreeModel(viewModel_, this);
    auto* tree = new ClickReportingView<QTreeView>(list_);
    tree_ = tree;
    tree_->setModel(treeModel_);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // Without indentation or branch arrows, item rows start at the same left edge as section rows
    // and the header, which the fixed column offsets count on. Sections cannot be folded by the
    // user, so they have to be expanded from code.
    tree_->setIndentation(0);
    tree_->setItemsExpandable(false);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setAlternatingRowColors(true);
    tree_->setUniformRowHeights(false);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setMouseTracking(true);
    delegate_ = new Delegate(this);
    tree_->setItemDelegate(delegate_);
    listLayout->addWidget(tree_, 1);
    pages_->addWidget(list_);

    // The header's columns stay above the rows' while the rows' scroll bar takes room.
    connect(tree_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this, headerLayout](int, int maximum) {
                // A maximum of 0 means that the rows fit and no bar is needed. With a bar 14 wide
                // the right margin grows from 10 to 24, moving the titles left by the width the
                // rows lost.
                const int bar = maximum > 0 ? tree_->verticalScrollBar()->sizeHint().width() : 0;
                headerLayout->setContentsMargins(kInset, 0, kInset + bar, 0);
            });

    tree->onClick = [this](const QModelIndex& index, QPoint position, ClickModifiers modifiers) {
        handleClick(index, position, modifiers);
    };
    tree->onSpace = [this](const QModelIndex& index) { toggleRowCheckbox(index); };
    connect(tree_, &QTreeView::customContextMenuRequested, this, &SystemJunkView::showRowMenu);
    // A model reset makes the tree forget which sections were open, and the user has no way to
    // open them again. This is connected after setModel(), so the tree's own reset has already run
    // when the sections are expanded.
    connect(treeModel_, &QAbstractItemModel::modelReset, tree_, &QTreeView::expandAll);

    // A repaint is enough for these signals because the delegate reads the stores while painting
    // and keeps no copy of a row's state.
    const auto repaintRows = [this] { tree_->viewport()->update(); };
    connect(cleanupListStore_, &CleanupListStore::includedIDsChanged, this, repaintRows);
    connect(settingsStore_, &SettingsStore::allowDeletingHiddenFilesChanged, this, repaintRows);
    connect(viewModel_, &SystemJunkViewModel::groupsChanged, this, &SystemJunkView::refresh);
    connect(viewModel_, &SystemJunkViewModel::isClassifyingChanged, this, &SystemJunkView::refresh);
    connect(viewModel_, &SystemJunkViewModel::highConfidenceTotalChanged, this,
            &SystemJunkView::refreshHeader);
    // The rows themselves stay, so no page changes here. The set of live nodes may differ, though,
    // so the select-all box must ask for it again, and the rows must be drawn faded or not.
    connect(viewModel_, &SystemJunkViewModel::liveRowsChanged, this, [this] {
        selectAll_->nodesChanged();
        tree_->viewport()->update();
    });
    // The buttons were made before the tree model, so they can be given its sort order only now.
    for (SortHeaderButton* button : sortButtons_)
        button->setSort(treeModel_->sortOrder());
    // Rows already in the model when it was set caused no reset after the connection above, so
    // they are expanded here.
    tree_->expandAll();
    // Comes last because it uses the pages, the select-all box and the summary label. As
    // holdsHomeFolder_ starts out false, the first page shown is the placeholder.
    refresh();
}

SystemJunkView::~SystemJunkView() = default;

void SystemJunkView::setHoldsHomeFolder(bool value) {
    if (holdsHomeFolder_ == value)
        return;
    holdsHomeFolder_ = value;
    refresh();
}

// Does nothing if the panel was built without onScanHomeSource. An empty title hides the button,
// and a later title brings it back.
void SystemJunkView::setScanButtonTitle(const QString& title) {
    if (!scanButton_)
        return;
    scanButton_->setText(title);
    scanButton_->setVisible(!title.isEmpty());
}

bool SystemJunkView::isLive(const FileNode& node) const {
    return viewModel_->isLive(node);
}

// Section totals, section boxes, section toggles and select-all all take their nodes from here, so
// they agree on which rows count.
std::vector<FileNodePtr> SystemJunkView::liveNodesOf(const SystemJunkViewModel::CategoryGroup& group) const {
    return liveJunkNodes(group.items, [this](const FileNode& node) { return isLive(node); });
}

// The order of the tests matters. A missing home folder wins over any groups, and groups already
// found are shown even while classifying goes on; the looking and nothing-found pages are left for
// when there are no groups.
void SystemJunkView::refresh() {
    if (!holdsHomeFolder_)
        pages_->setCurrentWidget(placeholder_);
    else if (!viewModel_->groups().empty())
        pages_->setCurrentWidget(list_);
    else
        // Without an answer about the installed applications nothing is known yet.
        pages_->setCurrentWidget(viewModel_->isClassifying() ? classifyingState_ : emptyState_);
    // The information sheet belongs to the list.
    if (pages_->currentWidget() != list_ && infoSheet_) {
        // Hidden at once, since deleteLater() acts only when control is back in the event loop.
        // The QPointer becomes null when the sheet is deleted.
        infoSheet_->hide();
        infoSheet_->deleteLater();
    }
    selectAll_->nodesChanged();
    refreshHeader();
}

void SystemJunkView::refreshHeader() {
    // The label shows rich text, so the byte count is escaped to keep its characters from being
    // read as markup.
    summary_->setText(tr("Found <b>%1</b> of logs, caches, and old data that's likely safe to remove")
                          .arg(byteCountText(viewModel_->highConfidenceTotal()).toHtmlEscaped()));
}

// Works on a copy of the order, lets choose() apply the click, then gives the result to the model
// and to every button, so that the chevron and the rows show the same order.
void SystemJunkView::chooseSortColumn(JunkSortKey key) {
    JunkSortOrder order = treeModel_->sortOrder();
    order.choose(key);
    treeModel_->setSortOrder(order);
    for (SortHeaderButton* button : sortButtons_)
        button->setSort(order);
    // A new order is read from its start.
    tree_->scrollToTop();
}

// The position and visualRect() are both in viewport coordinates, so they can be compared
// directly. In a section row just the checkbox reacts. In an item row the checkbox toggles that
// one row, and a click elsewhere goes by the row click rules with their modifiers.
void SystemJunkView::handleClick(const QModelIndex& index, QPoint position, ClickModifiers modifiers) {
    const QRect row = tree_->visualRect(index);
    if (treeModel_->isSection(index)) {
        const SystemJunkViewModel::CategoryGroup* group = treeModel_->groupOf(index);
        const QFont caption = captionFont(font());
        const SectionColumns columns =
            sectionColumns(row.adjusted(0, 2, 0, -2), QFontMetrics(caption),
                           group ? JunkTreeModel::itemCountText(group->items.size()) : QString());
        if (group && columns.checkbox.contains(position))
            toggleRowCheckbox(index);
        return;
    }
    const JunkItem* item = treeModel_->itemAt(index);
    if (!item)
        return;
    // The node is copied out of the item, so the steps below do not depend on the item staying
    // where it is in the model while the cleanup list changes.
    const FileNodePtr node = item->node;
    // One click on the box changes the membership once and is not also a row click.
    if (itemColumns(row).checkbox.contains(position)) {
        toggleRowCheckbox(index);
        return;
    }
    // The call gets the last anchor and returns the one to use for the next click. Clicks on a
    // checkbox return before this point and leave the anchor as it was.
    lastClickedJunkNodeID_ = applyJunkRowClick(
        viewModel_->groups(), treeModel_->sortOrder(), node, lastClickedJunkNodeID_, modifiers,
        *cleanupListStore_, *settingsStore_, [this](const FileNode& n) { return isLive(n); });
}

// Space on a row: what a click on its checkbox does.
void SystemJunkView::toggleRowCheckbox(const QModelIndex& index) {
    // A section toggles its live nodes as one group. An item row is toggled only while it is live,
    // so Space or a click on the box of a faded row changes nothing.
    if (treeModel_->isSection(index)) {
        if (const SystemJunkViewModel::CategoryGroup* group = treeModel_->groupOf(index))
            toggleCleanupGroup(liveNodesOf(*group), *cleanupListStore_, *settingsStore_);
        return;
    }
    if (const JunkItem* item = treeModel_->itemAt(index); item && isLive(*item->node))
        toggleCleanupMembership(item->node, *cleanupListStore_, *settingsStore_);
}

void SystemJunkView::showRowMenu(const QPoint& position) {
    const JunkItem* item = treeModel_->itemAt(tree_->indexAt(position));
    // A row whose node left the tree offers nothing: its location may name another file now.
    if (!item || !isLive(*item->node))
        return;
    // exec() below runs its own event loop, in which the rows can change while the menu is open.
    // The menu's actions therefore hold a copy of the node rather than the item.
    const FileNodePtr node = item->node;
    FileRowContextMenu menu = FileRowContextMenu::forRow(
        node, [node] { SharedPreviewPanel::shared().preview(node); },
        [this, node] { infoSheet_ = openItemInfo(node, this, infoSheet_); }, callbacks_.onDrillInto,
        callbacks_.rowActions, cleanupListStore_, settingsStore_);
    QMenu qmenu(this);
    menu.fill(qmenu);
    // The position came in viewport coordinates, so the viewport, not this widget, has to map it
    // to the screen.
    qmenu.exec(tree_->viewport()->mapToGlobal(position));
}

// Closes the legend if it is there, or else builds a new one. A closed legend deletes itself,
// which sets legend_ to null, so no popup is reused and each one picks up the current fonts and
// palette.
void SystemJunkView::toggleLegend() {
    if (legend_) {
        legend_->close();
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* title = new QLabel(tr("Confidence Tiers"), popup);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (JunkConfidence confidence :
         {JunkConfidence::high, JunkConfidence::medium, JunkConfidence::orphaned}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BadgeView(confidence, popup), 0, Qt::AlignTop);
        QLabel* description = secondaryLabel(confidenceDescription(confidence), popup);
        description->setFont(captionFont(description->font()));
        description->setWordWrap(true);
        row->addWidget(description, 1);
        rows->addLayout(row);
    }
    column->addLayout(rows);
    // The width is fixed before adjustSize() because the height of the word-wrapped descriptions
    // depends on it.
    popup->setFixedWidth(300);
    popup->adjustSize();
    const QPoint below =
        legendButton_->mapToGlobal(QPoint(legendButton_->width() / 2, legendButton_->height()));
    // Centres the popup under the button with a gap of 2. With the middle of the button at 500 on
    // the screen, the 300 wide popup starts at 350. This needs the final width, so it follows
    // adjustSize().
    popup->move(below.x() - popup->width() / 2, below.y() + 2);
    legend_ = popup;
    popup->show();
}

void SystemJunkView::resetViewState() {
    if (legend_)
        legend_->close();
    // Without this, a Shift click after the panel comes back would extend from a row clicked
    // before it was hidden.
    lastClickedJunkNodeID_.reset();
    treeModel_->setSortOrder({});
    for (SortHeaderButton* button : sortButtons_)
        button->setSort(treeModel_->sortOrder());
}

// Shown anew after another panel took its place, the panel starts from its first state:
// largest first, no anchor, no legend.
void SystemJunkView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and keeps
    // the sort order and anchor. Hiding by the application, as when another panel is shown, resets
    // them.
    if (!event->spontaneous())
        resetViewState();
}

} // namespace qv
