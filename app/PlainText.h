#pragma once

#include <QString>

#include <string_view>

namespace qv {

// Names come from the file system and may look like markup ("<img src=…>"); Qt guesses
// rich text for labels and tool tips, so every name the window shows goes through these.

// A raw-byte name or path as text; bytes that are not UTF-8 show as replacement characters.
QString nameText(std::string_view bytes);

// A tool tip that shows `text` literally: escaped and marked as rich text, so the guess
// cannot take it for markup. Empty text gives an empty tool tip (none).
QString plainToolTip(const QString& text);

} // namespace qv
