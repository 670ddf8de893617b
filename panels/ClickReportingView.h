#pragma once

#include "filelist/CleanupRules.h"

#include <QMouseEvent>
#include <QPersistentModelIndex>

#include <functional>

namespace qv {

// A table or tree view that reports single left clicks with the modifier keys they were
// made with, and keeps those keys away from its own selection: in the panels Shift and Ctrl
// choose what a click does to the cleanup list, while the row is selected as by a plain
// click. A click is a press and a release on the same index; the second press of a double
// click is not one.
template <class Base> class ClickReportingView : public Base {
public:
    using Base::Base;

    std::function<void(const QModelIndex& index, QPoint position, ClickModifiers modifiers)> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = QPersistentModelIndex();
        if (event->button() != Qt::LeftButton) {
            Base::mousePressEvent(event);
            return;
        }
        pressed_ = this->indexAt(event->position().toPoint());
        pressModifiers_ = event->modifiers();
        QMouseEvent plain = withoutModifiers(*event);
        Base::mousePressEvent(&plain);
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
