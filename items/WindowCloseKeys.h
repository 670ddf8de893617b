#pragma once

#include <QKeySequence>

#include <initializer_list>

class QWidget;

namespace qv {

// Lets the keys a desktop user closes a secondary window with close `window`: Escape and
// Ctrl+W, plus any `extra` keys (the preview window also closes on Space). They act only
// while the window is active and nothing inside it takes the key as its own.
void addCloseKeys(QWidget* window, std::initializer_list<QKeySequence> extra = {});

} // namespace qv
