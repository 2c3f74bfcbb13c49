// Text the module makes itself in 8-bit characters (numbers, time stamps, the
// runtime's own messages), widened for the popup's UTF-16 text.
#pragma once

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

}  // namespace nubelo
