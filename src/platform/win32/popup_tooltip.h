// A fitted popup's whole text in a tooltip over it, and each button's whole
// caption over the button (a caption too wide for its button is cut with
// "…" there). The tooltip is made only when the pointer first comes to the
// popup: a window for every popup at load would cost more than most popups
// ever use.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace nubelo::win32 {

// The most of a text a tooltip shows.
inline constexpr size_t kTooltipMaxChars = 4096;

// The tooltip's text: the header, then the body on the next line, cut to
// kTooltipMaxChars (never inside a character).
std::u16string TooltipText(const std::u16string& header, const std::u16string& body);

// What the tooltip shows: the popup's text anywhere on it, and over each
// button (client pixels) its caption.
struct TooltipContent {
    std::u16string text;
    struct Button {
        RECT rect;
        std::u16string caption;
    };
    std::vector<Button> buttons;
};

class PopupTooltip {
public:
    // Makes the tooltip over owner the first time (it is owned by owner and
    // goes with it); later calls only change what it shows.
    void Show(HWND owner, const TooltipContent& content);
    // Changes what a tooltip that has been made shows; nothing otherwise.
    void Update(const TooltipContent& content);
    bool Made() const { return tip_ != nullptr; }

private:
    void AddTools();
    void RemoveTools();
    HWND owner_ = nullptr;
    HWND tip_ = nullptr;  // owned by owner_: destroyed with it
    TooltipContent content_;
};

}  // namespace nubelo::win32
