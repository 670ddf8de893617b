#include "shell/AdaptiveGridWidget.h"

#include <algorithm>

namespace qv {

AdaptiveGridWidget::AdaptiveGridWidget(AdaptiveGrid grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGridWidget::setItems(const QList<QWidget*>& items) {
    items_.clear();
    for (QWidget* item : items) {
        if (item->parentWidget() != this)
            item->setParent(this);
        items_.push_back(item);
        item->show();
    }
    layoutItems(width(), true);
    updateGeometry();
}

int AdaptiveGridWidget::layoutItems(int width, bool apply) const {
    const int columns = grid_.columnCount(width);
    const int cell = grid_.cellWidth(width);
    int y = 0;
    int row = 0;
    QList<QWidget*> live;
    for (const QPointer<QWidget>& item : items_)
        if (item)
            live.push_back(item);
    for (qsizetype first = 0; first < live.size(); first += columns, ++row) {
        const qsizetype last = std::min(first + columns, live.size());
        int rowHeight = 0;
        for (qsizetype i = first; i < last; ++i)
            rowHeight = std::max(rowHeight, live[i]->sizeHint().height());
        if (row > 0)
            y += grid_.spacing;
        if (apply)
            for (qsizetype i = first; i < last; ++i)
                live[i]->setGeometry(int(i - first) * (cell + grid_.spacing), y, cell, rowHeight);
        y += rowHeight;
    }
    return y;
}

int AdaptiveGridWidget::heightForWidth(int width) const {
    return layoutItems(width, false);
}

QSize AdaptiveGridWidget::sizeHint() const {
    const int width = grid_.maximum;
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridWidget::minimumSizeHint() const {
    // The height the grid needs follows from the width it gets (heightForWidth). As a bound
    // for every width only the fewest rows will do: the height of one column of cells
    // would make a scroll area scroll a gallery that fits.
    return {grid_.minimum, heightForWidth(QWIDGETSIZE_MAX)};
}

void AdaptiveGridWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItems(width(), true);
}

} // namespace qv
