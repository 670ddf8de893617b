#pragma once

class QKeyEvent;

namespace qv {

// The keys that open a row's menu from the keyboard on this desktop: the Menu key and
// Shift+F10. A list answers them for its current row.
bool isContextMenuKey(const QKeyEvent& event);

} // namespace qv
