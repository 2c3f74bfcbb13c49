// ASCII text rules that do not depend on the system's locale: text the module
// makes itself in 8-bit characters (numbers, time stamps, the runtime's own
// messages), widened for the popup's UTF-16 text, and letter case as file
// names and sound names compare it here (the ASCII letters fold, every other
// character stands for itself).
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace nubelo {

// Each byte as the character of that code (Latin-1): ASCII stays itself.
inline std::u16string WidenAscii(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// The number in the given base (lower-case letters past 9), at least width
// characters long: zeros go after a minus sign, which counts towards the
// width, as "%0*lld" and "%lx" write it. Integer formatting of our own keeps
// the C runtime's printf family, and its floating-point conversions, out of
// the DLL.
inline std::string IntegerText(long long value, int width = 1, int base = 10) {
    char digits[72];
    const char* end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    std::string_view text(digits, static_cast<size_t>(end - digits));
    std::string result;
    if (!text.empty() && text.front() == '-') {
        result += '-';
        text.remove_prefix(1);
        --width;
    }
    if (width > static_cast<int>(text.size())) result.append(static_cast<size_t>(width) - text.size(), '0');
    result += text;
    return result;
}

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
