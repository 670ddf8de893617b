#pragma once

#include <QPainter>
#include <QWidget>

namespace qv {

// A one-pixel line between parts of a pane, in the text colour faded, looked up when it
// paints: frame lines take light and shadow roles that dark palettes often leave unset.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = palette().color(QPalette::Active, QPalette::WindowText);
        color.setAlphaF(0.15f);
        painter.fillRect(rect(), color);
    }
};

} // namespace qv
