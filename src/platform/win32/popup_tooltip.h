// A fitted popup's whole text in a tooltip over it. The tooltip is made only
// when the pointer first comes to the popup: a window for every popup at
// load would cost more than most popups ever use.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

// The most of a text a tooltip shows.
inline constexpr size_t kTooltipMaxChars = 4096;

// The tooltip's text: the header, then the body on the next line, cut to
// kTooltipMaxChars (never inside a surrogate pair).
std::u16string TooltipText(const std::u16string& header, const std::u16string& body);

class PopupTooltip {
public:
    // Makes the tooltip over owner the first time (it is owned by owner and
    // goes with it); later calls only change its text.
    void Show(HWND owner, const std::u16string& text);
    // Changes the text of a tooltip that has been made; nothing otherwise.
    void Update(const std::u16string& text);
    bool Made() const { return tip_ != nullptr; }

private:
    HWND owner_ = nullptr;
    HWND tip_ = nullptr;  // owned by owner_: destroyed with it
    std::u16string text_;
};

}  // namespace nubelo::win32
