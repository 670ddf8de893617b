/*
 * Filters the events of the whole application object, so it sees a back or forward button before
 * the widget under the pointer does. setActive() installs and removes the filter, and
 * eventFilter() passes on what is not one of those two buttons.
 */
#include "app/MouseButtonMonitor.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

namespace qv {

MouseButtonMonitor::MouseButtonMonitor(std::function<void()> onBack, std::function<void()> onForward,
                                       QObject* parent)
    : QObject(parent), onBack_(std::move(onBack)), onForward_(std::move(onForward)) {}

MouseButtonMonitor::~MouseButtonMonitor() {
    setActive(false);
}

void MouseButtonMonitor::setActive(bool active) {
    // Repeated calls do nothing, so the filter is installed at most once. The destructor can also
    // run after the application object is gone.
    if (active == active_ || !QCoreApplication::instance())
        return;
    active_ = active;
    if (active)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool MouseButtonMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton)
        return QObject::eventFilter(watched, event);
    // Consumed where it is first seen (the window, before any widget), so each press acts
    // once; the release and a double click are swallowed with it.
    if (type == QEvent::MouseButtonPress) {
        // The timer has this object as its context, so a step still waiting is dropped if the
        // monitor is destroyed first.
        const std::function<void()>& action = button == Qt::BackButton ? onBack_ : onForward_;
        if (action)
            QTimer::singleShot(0, this, action);
    }
    return true;
}

} // namespace qv
