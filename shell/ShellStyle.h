#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QRect;
class QString;

namespace qv {

// The text styles and colours the sidebar, the gallery, the settings window and the sheets
// share. Sizes follow the widget's own font, so the views grow with the desktop's font
// setting; colours are read from the palette each time they are painted, so a switch
// between light and dark shows at once.
enum class TextStyle { title2, title3, headline, body, callout, subheadline, caption, caption2 };

QFont textFont(const QFont& base, TextStyle style, QFont::Weight weight = QFont::Normal);

// Text of the foreground colour, fainter for the quieter roles.
enum class Tone { primary, secondary, tertiary };
QColor toneColor(const QPalette& palette, Tone tone);

// The faint fill behind cards and chips: the foreground colour at a low alpha, scaled by
// `opacity` (0.9 while hovered, about half otherwise).
QColor quaternaryFill(const QPalette& palette, double opacity);

// The sidebar's background: the window's, a shade toward the text colour.
QColor sidebarBackground(const QPalette& palette);

// Whether the palette is a dark one (light text on a dark window).
bool isDarkPalette(const QPalette& palette);

// The accent colours of the interface, each a little brighter on a dark palette.
enum class Accent { red, orange, green, blue };
QColor accentColor(const QPalette& palette, Accent accent);

// One line of text at the left of `rect`, centred vertically and cut short with an
// ellipsis when it doesn't fit.
void drawElidedLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                    const QColor& color);

} // namespace qv
