/*
 * Draws one cell at a time, straight from the node behind its row and not through the model's data
 * roles. Each paint checks the row, lets the style draw a bare background, derives the text
 * colours from the selection, then branches on the column. Painter changes made for a cell are
 * undone before paint returns, so nothing leaks into the next one. The highlighted node is asked
 * for through a callback while painting, so a new highlight shows only once the name cells are
 * repainted.
 */
#include "filelist/FileListDelegate.h"

#include "filelist/FileListTable.h"
#include "filelist/FileListTableModel.h"
#include "items/CleanupCheckbox.h"
#include "items/CloudBadge.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"
#include "items/Symbols.h"

#include <QApplication>
#include <QPainter>

namespace qv {

FileListDelegate::FileListDelegate(const FileListTableModel* model, const CleanupListStore* cleanupListStore,
                                   const SettingsStore* settingsStore, HighlightedID highlightedID,
                                   QObject* parent)
    : QStyledItemDelegate(parent), model_(model), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), highlightedID_(std::move(highlightedID)) {}

FileListDelegate::~FileListDelegate() = default;

// The width of 0 asks for nothing; only the height carries information, the same for every row.
QSize FileListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, FileListTable::kRowHeight};
}

namespace {

constexpr int kPadding = 6;

void drawText(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
              const QColor& color) {
    const QFontMetrics metrics(font);
    const QString elided = metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.setFont(font);
    painter.setPen(color);
    // Centres the ascent-plus-descent box and gives its baseline: with top 0, height 24, ascent 12
    // and descent 4 the baseline is 16, so the text spans 4 to 20.
    const int baseline = rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2;
    // Drawn at a point, the text is laid out as it stands: no markup, no mnemonic.
    painter.drawText(QPoint(rect.left(), baseline), elided);
}

} // namespace

void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // The row must be checked before the lookup below, as its result is dereferenced at once.
    if (!index.isValid() || index.row() >= int(model_->rows().size()))
        return;
    const FileNode& node = *model_->nodeAt(index.row());
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // The row background: alternate colour and selection, as the style draws them.
    QStyleOptionViewItem background = option;
    background.features = QStyleOptionViewItem::None;
    background.text.clear();
    background.icon = QIcon();
    background.state &= ~QStyle::State_HasFocus;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const bool isSelected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    // The Active group is named outright, so the text keeps its colours when the window loses
    // focus.
    const QColor primary =
        palette.color(QPalette::Active, isSelected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = isSelected ? primary : secondaryTextColor(palette);
    const QRect cell = option.rect;
    const QRect textRect = cell.adjusted(kPadding, 0, -kPadding, 0);

    painter->save();
    switch (index.column()) {
    case FileListTableModel::checkboxColumn:
        paintCleanupCheckbox(*painter, palette, cell,
                             cleanupCheckboxAppearance(node, *cleanupListStore_, *settingsStore_),
                             {.isOnSelection = isSelected});
        break;
    case FileListTableModel::nameColumn: {
        const auto highlighted = highlightedID_ ? highlightedID_() : std::nullopt;
        // An empty optional equals no id, so without a callback or a highlighted node no row is
        // tinted.
        if (highlighted == node.id()) {
            QColor tint = accentColor(palette);
            tint.setAlphaF(isSelected ? 0.25f : 0.1f);
            painter->fillRect(cell, tint);
        }
        // Set after the background and tint are drawn, so only the icon and name fade; the restore
        // at the end brings full opacity back.
        if (node.isRestricted())
            painter->setOpacity(kRestrictedRowOpacity);
        const QRect iconRect(textRect.left(), cell.top() + (cell.height() - 16) / 2, 16, 16);
        icon(node).paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        // The name starts 28 pixels from the cell's left edge: 6 of padding, 16 of icon and a gap
        // of 6.
        drawText(*painter, textRect.adjusted(16 + 6, 0, 0, 0), displayName(node), option.font, primary);
        break;
    }
    case FileListTableModel::kindColumn:
        drawText(*painter, textRect, kindLabelText(node), option.font, secondary);
        break;
    case FileListTableModel::modifiedColumn:
        drawText(*painter, textRect, modificationDateText(node), option.font, secondary);
        break;
    case FileListTableModel::sizeColumn:
        if (takesNoSpaceOfItsOwn(node)) {
            // Dividing by 2.0 keeps half pixels: a cell 25 high puts the symbol 6.5 below its top.
            const QRectF symbol(textRect.left(), cell.top() + (cell.height() - 12) / 2.0, 12, 12);
            paintSymbol(*painter, Symbol::link, symbol, secondary);
            drawText(*painter, textRect.adjusted(12 + 4, 0, 0, 0),
                     QCoreApplication::translate("FileListView", "shared"), option.font, secondary);
        } else {
            drawText(*painter, textRect, byteCountText(node.allocatedSize()), option.font, primary);
        }
        break;
    case FileListTableModel::cloudColumn:
        if (isSelected) {
            // Whatever the badge draws in these two roles takes the selected text's colour, since
            // the plain Highlight colour would be lost against a selected row.
            QPalette selected = palette;
            selected.setColor(QPalette::Active, QPalette::Highlight, primary);
            selected.setColor(QPalette::Active, QPalette::Text, primary);
            paintCloudBadge(*painter, cell, node.cloudStatus(), selected);
        } else {
            paintCloudBadge(*painter, cell, node.cloudStatus(), palette);
        }
        break;
    // A column not listed above shows just its background.
    default:
        break;
    }
    painter->restore();
}

} // namespace qv
