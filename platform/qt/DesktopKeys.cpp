/*
 * Matches Menu without modifiers or F10 with Shift alone, after dropping the keypad flag from the
 * modifiers.
 */
#include "platform/qt/DesktopKeys.h"

#include <QKeyEvent>

namespace qv {

bool isContextMenuKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Menu)
        return modifiers == Qt::NoModifier;
    return event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

} // namespace qv
