#pragma once

#include "shell/ShellStyle.h"

#include <QLabel>

namespace qv {

// A label in one of the shell's text styles and tones. It takes its font from its
// parent's and its colour from the palette again whenever either changes, so captions stay
// legible across a switch between light and dark.
class ToneLabel : public QLabel {
    Q_OBJECT

public:
    ToneLabel(const QString& text, TextStyle style, Tone tone, QWidget* parent = nullptr,
              QFont::Weight weight = QFont::Normal);

    // A colour of its own instead of the tone's, or none to go back to the tone.
    void setAccent(std::optional<Accent> accent);
    // The tone; setAccent(std::nullopt) first to see it.
    void setTone(Tone tone);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();

    TextStyle style_;
    Tone tone_;
    QFont::Weight weight_;
    std::optional<Accent> accent_;
    bool applying_ = false;
};

} // namespace qv
