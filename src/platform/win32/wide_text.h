// The popup's UTF-16 text and the system's wide characters are the same
// 16-bit units on Windows: these hand one over as the other, unchanged.
#pragma once

#include <string>
#include <string_view>

namespace nubelo::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide characters are UTF-16 units on Windows");

// The text's own terminated characters, valid as long as text is unchanged.
inline const wchar_t* WideChars(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The run's characters, not terminated: for the calls that take a length.
inline const wchar_t* WideRun(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

inline std::wstring WideString(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string Utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace nubelo::win32
