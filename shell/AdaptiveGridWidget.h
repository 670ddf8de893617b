#pragma once

#include "shell/GalleryContent.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace qv {

// Lays its items out in rows of an adaptive grid: the column count follows the width
// (AdaptiveGrid), every cell is leading-aligned, and a row is as tall as its tallest item.
// Its height follows its width, so it sits in a scroll area that grows with it.
class AdaptiveGridWidget : public QWidget {
    Q_OBJECT

public:
    explicit AdaptiveGridWidget(AdaptiveGrid grid, QWidget* parent = nullptr);

    // The items in grid order; they become children of the grid. Items left out are not
    // deleted.
    void setItems(const QList<QWidget*>& items);
    const QList<QPointer<QWidget>>& items() const { return items_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the items for `width` (when `apply`) and returns the height they take.
    int layoutItems(int width, bool apply) const;

    AdaptiveGrid grid_;
    QList<QPointer<QWidget>> items_;
};

} // namespace qv
