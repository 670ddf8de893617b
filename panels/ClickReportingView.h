#pragma once

#include "items/CleanupRules.h"
#include "platform/qt/DesktopKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>

#include <functional>

namespace qv {

// A table or tree view that reports single left clicks with the modifier keys they were
// made with, and keeps those keys away from its own selection: in the panels Shift and Ctrl
// choose what a click does to the cleanup list, while the row is selected as by a plain
// click. A click is a press and a release on the same index; the second press of a double
// click is not one.
//
// From the keyboard, Space is the click on the current row's checkbox (onSpace), and the
// Menu key and Shift+F10 ask for the current row's menu as a right click on it would.
template <class Base> class ClickReportingView : public Base {
public:
    using Base::Base;

    std::function<void(const QModelIndex& index, QPoint position, ClickModifiers modifiers)> onClick;
    // A left press, before the view handles it (a tree opens or closes a row on the press of
    // its arrow).
    std::function<void(const QModelIndex& index)> onPress;
    // Space on the current index; empty: Space does what the base view does.
    std::function<void(const QModelIndex& index)> onSpace;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = QPersistentModelIndex();
        if (event->button() != Qt::LeftButton) {
            Base::mousePressEvent(event);
            return;
        }
        pressed_ = this->indexAt(event->position().toPoint());
        pressModifiers_ = event->modifiers();
        if (onPress)
            onPress(pressed_);
        QMouseEvent plain = withoutModifiers(*event);
        Base::mousePressEvent(&plain);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = this->currentIndex();
        if (isContextMenuKey(*event)) {
            if (current.isValid() && this->contextMenuPolicy() == Qt::CustomContextMenu)
                Q_EMIT this->customContextMenuRequested(this->visualRect(current).center());
            event->accept();
            return;
        }
        if (onSpace && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            if (current.isValid())
                onSpace(current);
            event->accept();
            return;
        }
        Base::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPersistentModelIndex pressed = pressed_;
        pressed_ = QPersistentModelIndex();
        QMouseEvent plain = withoutModifiers(*event);
        Base::mouseReleaseEvent(&plain);
        const QPoint position = event->position().toPoint();
        if (event->button() == Qt::LeftButton && pressed.isValid() && this->indexAt(position) == pressed &&
            onClick)
            onClick(pressed, position, clickModifiersOf(pressModifiers_));
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        pressed_ = QPersistentModelIndex();
        QMouseEvent plain = withoutModifiers(*event);
        Base::mouseDoubleClickEvent(&plain);
    }

private:
    static QMouseEvent withoutModifiers(const QMouseEvent& event) {
        return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(),
                           event.button(), event.buttons(), Qt::NoModifier, event.pointingDevice());
    }

    QPersistentModelIndex pressed_;
    Qt::KeyboardModifiers pressModifiers_;
};

} // namespace qv
