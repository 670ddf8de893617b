#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

// The English description of an errno, whatever the process's locale: the messages of the
// file operations are English sentences and must not switch language halfway.
inline std::string errorText(int code) {
    if (code == EEXIST)
        return "An item with the same name is already there";
    if (const char* text = ::strerrordesc_np(code))
        return text;
    return "Error " + std::to_string(code);
}

// "Couldn't copy it: Permission denied." — what was attempted, then why it failed.
inline std::string failureSentence(std::string_view attempted, std::string_view reason) {
    std::string sentence;
    sentence.reserve(attempted.size() + reason.size() + 3);
    sentence.append(attempted).append(": ").append(reason);
    if (!sentence.ends_with('.'))
        sentence.push_back('.');
    return sentence;
}

} // namespace qv
