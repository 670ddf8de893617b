/*
 * Draws the symbol into a pixmap when the label is built and again on each palette change, because
 * a pixmap keeps the colours it was drawn with.
 */
#include "shell/SymbolLabel.h"

#include <QEvent>

namespace qv {

SymbolLabel::SymbolLabel(Symbol symbol, std::optional<Accent> accent, int size, QWidget* parent)
    : QLabel(parent), symbol_(symbol), accent_(accent), size_(size) {
    setFixedSize(size, size);
    apply();
}

void SymbolLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        apply();
}

void SymbolLabel::apply() {
    const QColor color = accent_ ? accentColor(palette(), *accent_) : toneColor(palette(), Tone::primary);
    setPixmap(symbolPixmap(symbol_, size_, color, devicePixelRatioF()));
}

} // namespace qv
