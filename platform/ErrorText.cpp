#include "platform/ErrorText.h"

#include <cstdint>
#include <vector>

namespace qv {

namespace {

// The length of the valid UTF-8 sequence at the start of `text` and its code point; 0 when
// the first byte starts none (a stray continuation byte, a cut sequence, an overlong form,
// a surrogate or a value past U+10FFFF).
size_t validSequence(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1F, smallest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0F, smallest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07, smallest = 0x10000;
    else
        return 0;
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// Characters that would break the line or act on a terminal: the C0 and C1 controls, DEL,
// and the Unicode line and paragraph separators; and those that would turn the rest of the
// line around, so that a name could pass for another and the reason read backwards: the
// bidirectional embeddings, overrides and isolates. Right-to-left letters stay as they are.
bool breaksTheLine(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Marks a byte outside any valid sequence, which is shown as \xNN whatever its value.
constexpr char32_t kStrayByte = 0x80000000;

std::string escaped(char32_t c) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (c & kStrayByte) {
        c &= 0xFF;
        return {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
    switch (c) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    default:
        break;
    }
    if (c < 0x80)
        return {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    return {'\\', 'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
}

} // namespace

std::string oneLineText(std::string_view text, size_t maxLength) {
    // The text with every escape in place, and where each piece that must never be cut
    // (one character, or one escape) starts in it.
    std::string expanded;
    expanded.reserve(text.size());
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(expanded.size());
        char32_t c = 0;
        size_t size = validSequence(text.substr(at), c);
        if (size == 0) {
            expanded.append(escaped(static_cast<unsigned char>(text[at]) | kStrayByte));
            size = 1;
        } else if (breaksTheLine(c)) {
            expanded.append(escaped(c));
        } else {
            expanded.append(text.substr(at, size));
        }
        at += size;
    }
    if (expanded.size() <= maxLength)
        return expanded;

    // The head a little longer than the tail: a sentence is read from its start.
    constexpr std::string_view kEllipsis = "…";
    const size_t room = maxLength > kEllipsis.size() ? maxLength - kEllipsis.size() : 0;
    starts.push_back(expanded.size());
    size_t tail = starts.size() - 1; // the first piece of the tail
    while (tail > 0 && expanded.size() - starts[tail - 1] <= room * 2 / 5)
        --tail;
    const size_t headRoom = room - (expanded.size() - starts[tail]);
    size_t head = 0; // the pieces before it form the head
    while (head < tail && starts[head + 1] <= headRoom)
        ++head;
    std::string out;
    out.reserve(maxLength);
    out.append(expanded, 0, starts[head]).append(kEllipsis).append(expanded, starts[tail]);
    return out;
}

} // namespace qv
