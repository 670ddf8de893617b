#pragma once

// Colours and measures the rows of every list share, looked up from the palette when they
// are drawn so a switch between light and dark takes effect at once.

#include <QColor>
#include <QPalette>

namespace qv {

// Secondary text (kinds, dates, summary rows, symbols) is the text colour faded, as the
// map's secondary labels are.
inline QColor secondaryTextColor(const QPalette& palette, QPalette::ColorRole role = QPalette::Text) {
    QColor color = palette.color(QPalette::Active, role);
    color.setAlphaF(0.55f);
    return color;
}

inline QColor accentColor(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Highlight);
}

// A faint fill under summary rows, from the separator-like mid colour.
inline QColor separatorTint(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::Mid);
    color.setAlphaF(0.1f);
    return color;
}

// Row opacity of a folder the scan could not read.
inline constexpr double kRestrictedRowOpacity = 0.45;
// Opacity of a checkbox standing for several rows when only some of them are listed.
inline constexpr double kMixedCheckboxOpacity = 0.5;

} // namespace qv
