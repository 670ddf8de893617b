/*
 * Draws a summary line from two strings that setContent prepares, so painting only measures and
 * places them. The size is placed first, against the right edge, and the title gets the room left
 * over.
 */
#include "filelist/SummaryRow.h"

#include "items/RowStyle.h"
#include "items/SizeText.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace qv {

SummaryRow::SummaryRow(Symbol symbol, QString title, QWidget* parent)
    : QWidget(parent), symbol_(symbol), title_(std::move(title)) {
    setFixedHeight(22);
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    setFont(font);
}

SummaryRow::~SummaryRow() = default;

void SummaryRow::setContent(size_t count, int64_t totalBytes) {
    // Only a count of 1 takes the singular; 0 reads "0 items".
    text_ = (count == 1 ? QCoreApplication::translate("FileListView", "%1 (%2 item)")
                        : QCoreApplication::translate("FileListView", "%1 (%2 items)"))
                .arg(title_)
                .arg(qulonglong(count));
    size_ = byteCountText(totalBytes);
    update();
}

void SummaryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), separatorTint(palette()));
    const QColor color = secondaryTextColor(palette(), QPalette::WindowText);
    const int left = 30;
    paintSymbol(painter, symbol_, QRectF(left, (height() - 16) / 2.0, 16, 16), color);
    painter.setPen(color);
    const QFontMetrics metrics(font());
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    const int sizeWidth = metrics.horizontalAdvance(size_);
    const int right = width() - 10;
    painter.drawText(QPoint(right - sizeWidth, baseline), size_);
    const int textLeft = left + 16 + 6;
    // In a row 300 wide with a size text of 50, the size starts at 240 and the title at 52,
    // leaving 182 before it is elided. The max keeps the width from going negative in a very
    // narrow row.
    painter.drawText(
        QPoint(textLeft, baseline),
        metrics.elidedText(text_, Qt::ElideRight, std::max(0, right - sizeWidth - 6 - textLeft)));
}

} // namespace qv
