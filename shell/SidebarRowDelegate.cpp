/*
 * Measures and draws one sidebar row at a time from the roles SidebarItemModel supplies, choosing
 * the layout by row kind. sizeHint() and paint() share the padding constants and fonts, so a
 * change to the layout has to be made in both or the text no longer fits its row. A source row
 * adds a highlight, an icon and a status line, whose size caption goes through fittedCaption().
 */
#include "shell/SidebarRowDelegate.h"

#include "items/Symbols.h"
#include "shell/ShellStyle.h"
#include "shell/SidebarItemModel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

constexpr int kRowInset = 6;     // between the list's edge and a row's highlight
constexpr int kContentInset = 8; // between the highlight's edge and the icon
constexpr int kIconSize = 20;
constexpr int kIconSpacing = 8;
constexpr int kLineSpacing = 2;
constexpr int kRowPadding = 5; // above and below a source row's lines
constexpr int kHeaderTopPadding = 12;
constexpr int kHeaderBottomPadding = 4;

// A missing role reads as 0, which is the header kind.
SidebarItemModel::RowKind rowKind(const QModelIndex& index) {
    return SidebarItemModel::RowKind(index.data(SidebarItemModel::rowKindRole).toInt());
}

QFont headerFont(const QFont& base) {
    return textFont(base, TextStyle::caption, QFont::DemiBold);
}

} // namespace

QString SidebarRowDelegate::fittedCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    const QString separator = QStringLiteral(" \u2014 ");
    const qsizetype cut = caption.lastIndexOf(separator);
    // Without a separator (-1), or with one at the very start (0), there is no head to shorten, so
    // the whole caption is cut at its end.
    if (cut <= 0)
        return metrics.elidedText(caption, Qt::ElideRight, width);
    const QString tail = caption.mid(cut);
    const int tailWidth = metrics.horizontalAdvance(tail);
    // The tail keeps its separator and takes its width first. In a width of 100 with a tail of 40,
    // the head gets 60; a tail wider than 100 leaves the head no room at all.
    const QString head = metrics.elidedText(caption.left(cut), Qt::ElideRight, width - tailWidth);
    // A head cut down to nothing but the ellipsis says nothing; the scanned size alone does.
    if (head.isEmpty() || head == QStringLiteral("\u2026"))
        return metrics.elidedText(caption.mid(cut + separator.size()), Qt::ElideRight, width);
    return head + tail;
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics body(option.font);
    const QFontMetrics caption(textFont(option.font, TextStyle::caption));
    switch (rowKind(index)) {
    case SidebarItemModel::RowKind::header:
        return {0, QFontMetrics(headerFont(option.font)).height() + kHeaderTopPadding + kHeaderBottomPadding};
    case SidebarItemModel::RowKind::placeholder:
        return {0, caption.height() + 2 * kRowPadding};
    case SidebarItemModel::RowKind::source:
        break;
    }
    // With a name line of 18 and a caption of 14, the text needs 18 + 2 + 14 = 34, more than the
    // icon's 20, and the row becomes 44 high.
    return {0, std::max(kIconSize, body.height() + kLineSpacing + caption.height()) + 2 * kRowPadding};
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Headers and the note are disabled items so that the keyboard passes over them, but
    // they are drawn in the normal colours, not greyed out.
    QPalette palette = option.palette;
    if (!(option.state & QStyle::State_Enabled))
        palette.setCurrentColorGroup(option.state & QStyle::State_Active ? QPalette::Active
                                                                         : QPalette::Inactive);
    const QRect rect = option.rect.adjusted(kRowInset, 0, -kRowInset, 0);
    const SidebarItemModel::RowKind kind = rowKind(index);
    const QString text = index.data(Qt::DisplayRole).toString();

    if (kind != SidebarItemModel::RowKind::source) {
        const bool header = kind == SidebarItemModel::RowKind::header;
        // Taking the header's 12 above and 4 below off again leaves the font height that
        // sizeHint() added them to, so the title sits low in its row, close to its section.
        drawElidedLine(*painter,
                       rect.adjusted(kContentInset, header ? kHeaderTopPadding : 0, -kContentInset,
                                     header ? -kHeaderBottomPadding : 0),
                       text, header ? headerFont(option.font) : textFont(option.font, TextStyle::caption),
                       toneColor(palette, Tone::secondary));
        painter->restore();
        return;
    }

    const bool selected = option.state & QStyle::State_Selected;
    const bool active = option.state & QStyle::State_Active;
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(group, QPalette::Highlight));
        painter->drawRoundedRect(QRectF(rect), 6, 6);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(quaternaryFill(palette, 0.6));
        painter->drawRoundedRect(QRectF(rect), 6, 6);
    }

    const QRect content = rect.adjusted(kContentInset, kRowPadding, -kContentInset, -kRowPadding);
    // The added 1 makes up for QRect::center() rounding down on an even height: with content from
    // 0 to 33 the centre is 16 and the icon starts at 16 - 10 + 1 = 7, with 7 pixels above and
    // below.
    const QRect iconRect(content.left(), content.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal);

    const int textLeft = iconRect.right() + 1 + kIconSpacing;
    const int textWidth = std::max(0, content.right() + 1 - textLeft);
    const QFont captionFont = textFont(option.font, TextStyle::caption);
    const QFontMetrics body(option.font);
    const QFontMetrics caption(captionFont);
    const auto statusKind = SourceStatusLine::Kind(index.data(SidebarItemModel::statusKindRole).toInt());
    const QString status = index.data(SidebarItemModel::statusTextRole).toString();
    const bool hasStatus = statusKind != SourceStatusLine::Kind::none;
    // Without a status the name is centred alone in the two-line height: in a content 34 high, a
    // name of 18 starts at 16 - 9 + 1 = 8. With a caption of 14 the block fills the content and
    // starts at 0.
    const int blockHeight = body.height() + (hasStatus ? kLineSpacing + caption.height() : 0);
    int y = content.center().y() - blockHeight / 2 + 1;

    const QColor primary =
        selected ? palette.color(group, QPalette::HighlightedText) : toneColor(palette, Tone::primary);
    drawElidedLine(*painter, QRect(textLeft, y, textWidth, body.height()), text, option.font, primary);
    y += body.height() + kLineSpacing;
    if (!hasStatus) {
        painter->restore();
        return;
    }

    QRect statusRect(textLeft, y, textWidth, caption.height());
    QColor statusColor = selected ? primary : toneColor(palette, Tone::secondary);
    if (selected)
        statusColor.setAlphaF(0.8f);
    // This replaces the faded colour set just above: a selected warning is drawn at full strength
    // in the highlighted text colour, and orange is kept for unselected rows.
    if (statusKind == SourceStatusLine::Kind::restricted) {
        statusColor = selected ? primary : accentColor(palette, Accent::orange);
        // A caption line of 14 gives a mark of 12, one pixel in from top and bottom. setLeft()
        // then moves the text 16 to the right and narrows it too, so the fitting below uses the
        // remaining width.
        const int mark = caption.height() - 2;
        paintSymbol(*painter, Symbol::warningTriangle,
                    QRectF(statusRect.left(), statusRect.top() + 1, mark, mark), statusColor);
        statusRect.setLeft(statusRect.left() + mark + 4);
    }
    // Only a size caption is fitted in two parts; other texts are passed whole, and
    // drawElidedLine() shortens them if needed.
    const QString shown = statusKind == SourceStatusLine::Kind::caption
                              ? fittedCaption(status, caption, statusRect.width())
                              : status;
    drawElidedLine(*painter, statusRect, shown, captionFont, statusColor);
    painter->restore();
}

} // namespace qv
