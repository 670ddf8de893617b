/*
 * Compares names as text, testing the bytes first so that only well-formed, non-ASCII input is
 * converted to QString and normalized.
 */
#include "panels/UnicodeText.h"

#include <QString>

namespace qv {

namespace {

// Length and value of the UTF-8 sequence at the start of `text`; 0 when it is malformed.
size_t decodeOne(std::string_view text, char32_t& value) {
    if (text.empty())
        return 0;
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    size_t length;
    char32_t min;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, value = lead & 0x1f, min = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, value = lead & 0x0f, min = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, value = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, so byte(i) cannot read past the end of a truncated sequence.
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3f);
    }
    // Overlong forms show only after decoding: 0xC0 0xAF yields 0x2F, below the two-byte minimum
    // of 0x80, and is refused.
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return length;
}

} // namespace

bool isAscii(std::string_view text) {
    for (char c : text)
        if (uint8_t(c) >= 0x80)
            return false;
    return true;
}

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t value;
        const size_t length = decodeOne(text, value);
        if (length == 0)
            return false;
        // The length is at least 1 here, so the loop always ends.
        text.remove_prefix(length);
    }
    return true;
}

std::string nfcText(std::string_view text) {
    if (isAscii(text) || !isValidUtf8(text))
        return std::string(text);
    const QString normalized =
        QString::fromUtf8(text.data(), qsizetype(text.size())).normalized(QString::NormalizationForm_C);
    return normalized.toStdString();
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // Both sides must be ASCII for differing bytes to settle it: the Kelvin sign U+212A normalizes
    // to a plain K.
    if (isAscii(a) && isAscii(b))
        return false;
    return nfcText(a) == nfcText(b);
}

} // namespace qv
