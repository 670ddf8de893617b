#pragma once

#include <QStyledItemDelegate>

namespace qv {

// Paints the sidebar's rows: section headers, the "No favorites yet" note, and source rows
// with their icon, name and status line (the size caption, or an orange warning when the
// last scan was denied access). Every source row has room for two lines, so a caption that
// arrives later doesn't move the rows below it.
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A size caption fitted into `width`: whole when it fits; otherwise the free-space part
    // before the last " — " is cut short first, so that the scanned size after it stays
    // readable; only when that alone is too wide is it cut as well.
    static QString fittedCaption(const QString& caption, const QFontMetrics& metrics, int width);
};

} // namespace qv
