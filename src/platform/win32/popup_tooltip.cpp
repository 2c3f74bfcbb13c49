#include "platform/win32/popup_tooltip.h"

#include <commctrl.h>

#include "core/text_lines.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::win32 {
namespace {

constexpr int kTipWidthPixels = 480;  // wider text wraps

// The one tool: the whole popup window.
TOOLINFOW Tool(HWND owner, std::u16string& text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(owner);
    tool.lpszText = const_cast<wchar_t*>(WideChars(text));  // the tooltip copies it
    return tool;
}

}  // namespace

std::u16string TooltipText(const std::u16string& header, const std::u16string& body) {
    std::u16string text = header;
    if (!header.empty() && !body.empty()) text += u"\r\n";
    text += body;
    if (text.size() <= kTooltipMaxChars) return text;
    size_t end = kTooltipMaxChars;
    while (end > 0 && ContinuesCharacter(text[end])) --end;
    return text.substr(0, end);
}

void PopupTooltip::Show(HWND owner, const std::u16string& text) {
    if (tip_ || !owner) return Update(text);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, owner, nullptr, ModuleInstance(), nullptr);
    if (!tip_) return;
    owner_ = owner;
    text_ = text;
    TOOLINFOW tool = Tool(owner_, text_);
    ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kTipWidthPixels);
    ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void PopupTooltip::Update(const std::u16string& text) {
    if (!tip_ || !::IsWindow(tip_) || text == text_) return;
    text_ = text;
    TOOLINFOW tool = Tool(owner_, text_);
    ::SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace nubelo::win32
