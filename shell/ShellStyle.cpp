/*
 * Derives fonts and colours from the font and palette the caller passes in, and keeps no state.
 * Text sizes are factors of the base size, and isDarkPalette() picks the strength of fills, the
 * sidebar shade and the accent variant. A result is a plain value, so callers must ask again after
 * a font or palette change.
 */
#include "shell/ShellStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

// Below this a caption stops being readable in the common desktop fonts.
constexpr double kSmallestPointSize = 7.5;

} // namespace

QFont textFont(const QFont& base, TextStyle style, QFont::Weight weight) {
    QFont font = base;
    // pointSizeF() is -1 for a font sized in pixels. Such a font is treated as 10 points, because
    // setPointSizeF() needs a size above zero.
    const double size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    double scaled = size;
    switch (style) {
    case TextStyle::title2:
        scaled = size * 1.55;
        break;
    case TextStyle::title3:
        scaled = size * 1.3;
        break;
    case TextStyle::headline:
        // A headline at Normal becomes DemiBold, even when Normal was passed explicitly; any other
        // weight is kept.
        if (weight == QFont::Normal)
            weight = QFont::DemiBold;
        break;
    case TextStyle::body:
        break;
    case TextStyle::callout:
        scaled = size * 0.95;
        break;
    case TextStyle::subheadline:
        scaled = size * 0.9;
        break;
    case TextStyle::caption:
    case TextStyle::caption2:
        scaled = size * 0.85;
        break;
    }
    // The floor never lifts text above the base size. A caption on an 8-point base would be 6.8
    // and becomes 7.5; on a 7-point base it would be 5.95 and becomes 7.
    font.setPointSizeF(std::max(scaled, std::min(size, kSmallestPointSize)));
    font.setWeight(weight);
    return font;
}

QColor toneColor(const QPalette& palette, Tone tone) {
    QColor color = palette.color(QPalette::WindowText);
    if (tone == Tone::secondary)
        color.setAlphaF(0.6f);
    else if (tone == Tone::tertiary)
        color.setAlphaF(0.42f);
    return color;
}

QColor quaternaryFill(const QPalette& palette, double opacity) {
    QColor color = palette.color(QPalette::WindowText);
    // At opacity 0.9 on a dark palette the alpha is 0.14 × 0.9 = 0.126. The clamp keeps it in the
    // 0 to 1 range setAlphaF() accepts.
    color.setAlphaF(float(std::clamp((isDarkPalette(palette) ? 0.14 : 0.1) * opacity, 0.0, 1.0)));
    return color;
}

QColor sidebarBackground(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const double t = isDarkPalette(palette) ? 0.05 : 0.035;
    // Each channel moves the fraction t from window to text. A white window with black text gives
    // 1 + (0 - 1) × 0.035 = 0.965.
    return QColor::fromRgbF(float(window.redF() + (text.redF() - window.redF()) * t),
                            float(window.greenF() + (text.greenF() - window.greenF()) * t),
                            float(window.blueF() + (text.blueF() - window.blueF()) * t));
}

bool isDarkPalette(const QPalette& palette) {
    // Equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor accentColor(const QPalette& palette, Accent accent) {
    const bool dark = isDarkPalette(palette);
    switch (accent) {
    case Accent::red:
        return dark ? QColor(255, 69, 58) : QColor(225, 45, 35);
    case Accent::orange:
        return dark ? QColor(255, 159, 10) : QColor(220, 120, 0);
    case Accent::green:
        return dark ? QColor(48, 209, 88) : QColor(40, 160, 70);
    case Accent::blue:
        break;
    }
    return dark ? QColor(10, 132, 255) : QColor(0, 110, 230);
}

void drawElidedLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                    const QColor& color) {
    // The font and pen stay set on the caller's painter afterwards.
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace qv
