/*
 * Turns an appearance setting into a complete QPalette. The light and the dark scheme are each one
 * table of named colours, and a shared builder assigns those colours to Qt's palette roles, so
 * both schemes cover the same roles and treat disabled widgets alike. The selector at the end
 * picks one of the two, or hands back the palette the caller passed in. Nothing is cached or
 * shared: a fixed scheme is built anew on each call, and applying the result is left to the
 * caller.
 */
#include "app/AppearancePalette.h"

namespace qv {

namespace {

// One colour per field, filled by designated initialisers, which have to follow the order of
// declaration. A field left out of a table would be a default QColor, which is invalid, so a new
// field needs a value in both tables and a line in makePalette.
struct Colours {
    QColor window, windowText, base, alternateBase, button, buttonText, text, placeholder, highlight,
        highlightedText, link, linkVisited, toolTipBase, toolTipText, light, midlight, mid, dark, shadow,
        disabledText, brightText;
};

// setColor without a colour group writes the role for the active, inactive and disabled groups at
// once, so a focused and an unfocused window look the same.
QPalette makePalette(const Colours& c) {
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.windowText);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.buttonText);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.placeholder);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::Link, c.link);
    p.setColor(QPalette::LinkVisited, c.linkVisited);
    p.setColor(QPalette::ToolTipBase, c.toolTipBase);
    p.setColor(QPalette::ToolTipText, c.toolTipText);
    p.setColor(QPalette::Light, c.light);
    p.setColor(QPalette::Midlight, c.midlight);
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.dark);
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::BrightText, c.brightText);
    // These overrides must come after the general assignments, which also write the disabled group
    // and would undo them. In the light scheme, Text is 1d1d1f when enabled and a0a0a6 when
    // disabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.disabledText);
    // A selection in a disabled widget takes the neutral mid colour instead of the accent: c4c4ca
    // rather than 2f6fd6 in the light scheme.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.disabledText);
    return p;
}

} // namespace

QPalette lightPalette() {
    return makePalette({
        .window = QColor(0xf2, 0xf2, 0xf4),
        .windowText = QColor(0x1d, 0x1d, 0x1f),
        .base = QColor(0xff, 0xff, 0xff),
        .alternateBase = QColor(0xf5, 0xf5, 0xf7),
        .button = QColor(0xe8, 0xe8, 0xec),
        .buttonText = QColor(0x1d, 0x1d, 0x1f),
        .text = QColor(0x1d, 0x1d, 0x1f),
        .placeholder = QColor(0x8e, 0x8e, 0x93),
        .highlight = QColor(0x2f, 0x6f, 0xd6),
        .highlightedText = QColor(0xff, 0xff, 0xff),
        .link = QColor(0x1f, 0x5f, 0xc4),
        .linkVisited = QColor(0x6a, 0x3f, 0xb5),
        .toolTipBase = QColor(0xff, 0xff, 0xf2),
        .toolTipText = QColor(0x1d, 0x1d, 0x1f),
        .light = QColor(0xff, 0xff, 0xff),
        .midlight = QColor(0xf0, 0xf0, 0xf3),
        .mid = QColor(0xc4, 0xc4, 0xca),
        .dark = QColor(0x9d, 0x9d, 0xa4),
        .shadow = QColor(0x5a, 0x5a, 0x60),
        .disabledText = QColor(0xa0, 0xa0, 0xa6),
        .brightText = QColor(0xd7, 0x26, 0x26),
    });
}

QPalette darkPalette() {
    return makePalette({
        .window = QColor(0x26, 0x26, 0x29),
        .windowText = QColor(0xe8, 0xe8, 0xea),
        .base = QColor(0x1c, 0x1c, 0x1f),
        .alternateBase = QColor(0x24, 0x24, 0x28),
        .button = QColor(0x34, 0x34, 0x39),
        .buttonText = QColor(0xe8, 0xe8, 0xea),
        .text = QColor(0xe8, 0xe8, 0xea),
        .placeholder = QColor(0x8a, 0x8a, 0x90),
        .highlight = QColor(0x3b, 0x79, 0xd8),
        .highlightedText = QColor(0xff, 0xff, 0xff),
        .link = QColor(0x6c, 0xa9, 0xff),
        .linkVisited = QColor(0xb3, 0x8c, 0xf0),
        .toolTipBase = QColor(0x33, 0x33, 0x38),
        .toolTipText = QColor(0xe8, 0xe8, 0xea),
        .light = QColor(0x4a, 0x4a, 0x50),
        .midlight = QColor(0x3c, 0x3c, 0x42),
        .mid = QColor(0x2e, 0x2e, 0x33),
        .dark = QColor(0x17, 0x17, 0x1a),
        .shadow = QColor(0x0a, 0x0a, 0x0c),
        .disabledText = QColor(0x74, 0x74, 0x7a),
        .brightText = QColor(0xff, 0x6b, 0x6b),
    });
}

QPalette paletteFor(SettingsStore::AppearanceMode mode, const QPalette& startPalette) {
    switch (mode) {
    case SettingsStore::AppearanceMode::light:
        return lightPalette();
    case SettingsStore::AppearanceMode::dark:
        return darkPalette();
    case SettingsStore::AppearanceMode::system:
        return startPalette;
    }
    // Reached only when mode holds a value outside the enumerators; it is then treated like
    // system.
    return startPalette;
}

} // namespace qv
