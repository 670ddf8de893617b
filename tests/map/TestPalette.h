#pragma once

// Application palettes for tests of how widgets follow a switch between light and dark.

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace qv::test {

// The application palette with the given window, text and accent colours in every
// colour group.
inline QPalette testPalette(QColor window, QColor text, QColor accent) {
    QPalette p = QApplication::palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Button, window);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Highlight, accent);
    }
    return p;
}

inline QPalette lightTestPalette() {
    return testPalette(QColor(236, 236, 236), QColor(20, 20, 20), QColor(10, 100, 216));
}
inline QPalette darkTestPalette() {
    return testPalette(QColor(40, 40, 40), QColor(235, 235, 235), QColor(255, 159, 10));
}

// Puts the application palette back when it goes: every later test shares it.
class RestoreApplicationPalette {
public:
    RestoreApplicationPalette() = default;
    RestoreApplicationPalette(const RestoreApplicationPalette&) = delete;
    RestoreApplicationPalette& operator=(const RestoreApplicationPalette&) = delete;
    ~RestoreApplicationPalette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_ = QApplication::palette();
};

} // namespace qv::test
