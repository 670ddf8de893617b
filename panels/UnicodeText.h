#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Names are raw bytes. Where the panels compare or order them as text, canonically
// equivalent spellings (a precomposed letter and its decomposed form) count as one, which
// is done by comparing their NFC forms. Bytes that are not UTF-8 have no text meaning and
// are kept as they are, never replaced: a lossy decode would make "a\xff" equal "a\xfe".

// Whether every byte is below 0x80 (such a name is its own NFC form).
bool isAscii(std::string_view text);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isValidUtf8(std::string_view text);
// The NFC form of well-formed UTF-8 text; any other bytes unchanged.
std::string nfcText(std::string_view text);
// Whether the NFC forms are equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

} // namespace qv
