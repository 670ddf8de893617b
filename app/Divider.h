#pragma once

#include <QFrame>

namespace qv {

// The thin horizontal line between the window's rows and a sheet's parts.
inline QFrame* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace qv
