#pragma once

#include <initializer_list>
#include <vector>

class QWidget;

namespace qv {

// The widgets of `roots` and under them that Tab may stop at (shown, enabled, taking focus by
// Tab), root after root, each in the order it is laid out: a widget's layout items first, in
// layout order, then its other children in the order they were made; of a stack only the
// page shown. The order the widgets were made in is no guide in a
// window whose parts come and go (crumbs, tiles, a progress view made anew for every scan):
// each new one would otherwise join the end of the window's focus chain.
std::vector<QWidget*> focusOrder(std::initializer_list<QWidget*> roots);

// The widget after (or before) `current` in `order`, wrapping round; the first (or last)
// when `current` is not in it; none when the order is empty.
QWidget* focusNeighbour(const std::vector<QWidget*>& order, QWidget* current, bool next);

} // namespace qv
