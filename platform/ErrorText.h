#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

// How long one message of a file operation may get. The window lists one line per failed
// item; a path of a deep tree must not make that line run over the screen.
inline constexpr size_t kMaxMessageLength = 300;

// The English description of an errno, whatever the process's locale: the messages of the
// file operations are English sentences and must not switch language halfway.
inline std::string errorText(int code) {
    if (code == EEXIST)
        return "An item with the same name is already there";
    if (const char* text = ::strerrordesc_np(code))
        return text;
    return "Error " + std::to_string(code);
}

// Text fit for one line of a message, from bytes that may be anything a file system allows
// in a name: valid UTF-8 (a byte outside a valid sequence shown as \xNN), without control
// characters, line breaks or bidirectional overrides (newline and tab shown as \n and \t,
// the others as \xNN or \uNNNN), and at most `maxLength` bytes, cut in the middle with "…"
// so that both ends stay.
std::string oneLineText(std::string_view text, size_t maxLength = kMaxMessageLength);

// "Couldn't copy it: Permission denied." — what was attempted, then why it failed; one line
// of at most kMaxMessageLength bytes.
inline std::string failureSentence(std::string_view attempted, std::string_view reason) {
    std::string sentence;
    sentence.reserve(attempted.size() + reason.size() + 3);
    sentence.append(attempted).append(": ").append(reason);
    if (!sentence.ends_with('.'))
        sentence.push_back('.');
    return oneLineText(sentence);
}

} // namespace qv
