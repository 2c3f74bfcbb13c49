// Letter case as file names and sound names compare it here: the ASCII
// letters fold, every other character stands for itself, whatever the
// system's locale.
#pragma once

#include <string_view>

namespace nubelo {

inline char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// True when text ends with ending, ASCII letters compared without their case.
inline bool EndsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::u16string_view tail = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
        if (AsciiLower(tail[i]) != AsciiLower(ending[i])) return false;
    return true;
}

}  // namespace nubelo
