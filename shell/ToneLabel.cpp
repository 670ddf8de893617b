#include "shell/ToneLabel.h"

#include <QEvent>

namespace qv {

ToneLabel::ToneLabel(const QString& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight)
    : QLabel(text, parent), style_(style), tone_(tone), weight_(weight) {
    setTextFormat(Qt::PlainText);
    applyStyle();
}

void ToneLabel::setAccent(std::optional<Accent> accent) {
    if (accent_ == accent)
        return;
    accent_ = accent;
    applyStyle();
}

void ToneLabel::setTone(Tone tone) {
    if (tone_ == tone)
        return;
    tone_ = tone;
    applyStyle();
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyStyle();
}

void ToneLabel::applyStyle() {
    // Setting the font and palette below sends change events of their own.
    if (applying_)
        return;
    applying_ = true;
    const QFont base = parentWidget() ? parentWidget()->font() : QFont();
    setFont(textFont(base, style_, weight_));
    // The colours come from the inherited palette, not from the one set here before.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QPalette();
    QPalette own = palette();
    own.setColor(QPalette::WindowText,
                 accent_ ? accentColor(inherited, *accent_) : toneColor(inherited, tone_));
    setPalette(own);
    applying_ = false;
}

} // namespace qv
