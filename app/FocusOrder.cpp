/*
 * Lists the Tab stops under some root widgets by a depth-first walk, and steps through such a list
 * as a ring. One set of seen widgets is shared by all roots, so a widget reached twice keeps its
 * first place. The result is a snapshot of plain pointers: it has to be made anew after widgets
 * are shown, hidden or deleted.
 */
#include "app/FocusOrder.h"

#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QWidget>

#include <algorithm>
#include <set>

namespace qv {

namespace {

// Nested layouts are followed in place, so their widgets land between their neighbours; spacers
// are neither widget nor layout and fall through.
void addLayoutWidgets(QLayout* layout, std::vector<QWidget*>& children) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            children.push_back(widget);
        else if (QLayout* inner = item->layout())
            addLayoutWidgets(inner, children);
    }
}

// `widget`'s child widgets in visual order.
std::vector<QWidget*> orderedChildren(QWidget* widget) {
    std::vector<QWidget*> children;
    // Comes before the general layout case, because the stack's own layout holds the pages that
    // are not shown too.
    if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
        if (QWidget* current = stack->currentWidget())
            children.push_back(current);
        return children;
    }
    if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            children.push_back(splitter->widget(i));
    } else if (auto* scroll = qobject_cast<QScrollArea*>(widget); scroll && scroll->widget()) {
        children.push_back(scroll->widget());
    } else if (QLayout* layout = widget->layout()) {
        addLayoutWidgets(layout, children);
    }
    // Children that no layout places (cards over the map, the inner parts of a scroll
    // area), in the order they were made.
    const std::set<QWidget*> placed(children.begin(), children.end());
    // Windows parented here, such as dialogs, are left out since they have a focus chain of their
    // own.
    for (QObject* object : widget->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow() && !placed.count(child))
            children.push_back(child);
    return children;
}

// A hidden or disabled widget ends the walk for its whole subtree. The insert stands last so that
// just widgets that pass the other tests are marked as seen.
void collect(QWidget* widget, std::vector<QWidget*>& order, std::set<QWidget*>& seen) {
    if (!widget->isVisible() || !widget->isEnabled() || !seen.insert(widget).second)
        return;
    // A widget with a focus proxy hands its focus on, so listing it would stop at the proxy twice
    // when that is listed as well.
    if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
        order.push_back(widget);
    for (QWidget* child : orderedChildren(widget))
        collect(child, order, seen);
}

} // namespace

std::vector<QWidget*> focusOrder(std::initializer_list<QWidget*> roots) {
    std::vector<QWidget*> order;
    std::set<QWidget*> seen;
    for (QWidget* root : roots)
        if (root)
            collect(root, order, seen);
    return order;
}

QWidget* focusNeighbour(const std::vector<QWidget*>& order, QWidget* current, bool next) {
    if (order.empty())
        return nullptr;
    const auto at = std::find(order.begin(), order.end(), current);
    if (at == order.end())
        return next ? order.front() : order.back();
    const auto index = size_t(at - order.begin());
    // With four widgets, next from index 3 gives 0, and previous from 0 gives (0 + 4 - 1) % 4 = 3.
    // Adding the size first keeps the unsigned index from wrapping below zero.
    return order[next ? (index + 1) % order.size() : (index + order.size() - 1) % order.size()];
}

} // namespace qv
