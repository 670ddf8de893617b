#pragma once

#include <QObject>

#include <functional>

namespace qv {

// Turns the mouse's back and forward buttons into steps through the map's focus history,
// in every window of the application, while it is active (the map is shown). The press is
// consumed; the step runs one event-loop turn later, outside the event's delivery.
class MouseButtonMonitor : public QObject {
    Q_OBJECT

public:
    MouseButtonMonitor(std::function<void()> onBack, std::function<void()> onForward,
                       QObject* parent = nullptr);
    ~MouseButtonMonitor() override;

    // Watches the application's events while active; inactive, the buttons reach the views.
    void setActive(bool active);
    bool isActive() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onBack_;
    std::function<void()> onForward_;
    bool active_ = false;
};

} // namespace qv
