/*
 * Shows the popup's text and its button captions in a system tooltip window. Show creates that
 * window once and later calls pass on to Update, which takes the old tools out, replaces content_
 * and adds the new tools. Adding and removing both derive the tools from content_, so it must
 * match what the tooltip holds between calls.
 */
#include "platform/win32/popup_tooltip.h"

#include <commctrl.h>

#include "core/text_lines.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::win32 {
namespace {

// Setting a maximum width also makes the tooltip honour the line break that TooltipText puts in.
constexpr int kTipWidthPixels = 480;  // wider text wraps

std::u16string Cut(std::u16string text) {
    if (text.size() <= kTooltipMaxChars) return text;
    // The text is longer than the limit here, so text[end] exists. Stepping back while it
    // continues a character keeps the cut from splitting one.
    size_t end = kTooltipMaxChars;
    while (end > 0 && ContinuesCharacter(text[end])) --end;
    text.resize(end);
    return text;
}

// The tools: one per button (ids 1 to n, over its rectangle), then the whole
// window; the first that holds the pointer shows.
TOOLINFOW ButtonTool(HWND owner, UINT_PTR id, const TooltipContent::Button& b) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = id;
    tool.rect = b.rect;
    tool.lpszText = const_cast<wchar_t*>(WideChars(b.caption));  // the tooltip copies it
    return tool;
}

TOOLINFOW WindowTool(HWND owner, const std::u16string& text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(owner);
    tool.lpszText = const_cast<wchar_t*>(WideChars(text));
    return tool;
}

}  // namespace

std::u16string TooltipText(const std::u16string& header, const std::u16string& body) {
    // Each part is cut before joining, so a huge body is never copied whole. The sum can still
    // exceed the limit, hence the final Cut; a header that fills the limit leaves no room for the
    // body.
    std::u16string text = header.substr(0, kTooltipMaxChars);
    if (!header.empty() && !body.empty()) text += u"\r\n";
    text += body.substr(0, kTooltipMaxChars);
    return Cut(std::move(text));
}

void PopupTooltip::Show(HWND owner, const TooltipContent& content) {
    if (tip_ || !owner) return Update(content);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, owner, nullptr, ModuleInstance(), nullptr);
    if (!tip_) return;
    owner_ = owner;
    content_ = content;
    for (TooltipContent::Button& b : content_.buttons) b.caption = Cut(b.caption);
    ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kTipWidthPixels);
    AddTools();
}

void PopupTooltip::Update(const TooltipContent& content) {
    // The system destroys an owned window with its owner, so tip_ may name a window that is gone.
    if (!tip_ || !::IsWindow(tip_)) return;
    // This must come before content_ changes: the ids to delete run from 1 to the old button
    // count, and going from three buttons to one would otherwise leave tools 2 and 3 behind.
    RemoveTools();
    content_ = content;
    for (TooltipContent::Button& b : content_.buttons) b.caption = Cut(b.caption);
    AddTools();
}

void PopupTooltip::AddTools() {
    for (size_t i = 0; i < content_.buttons.size(); ++i) {
        TOOLINFOW tool = ButtonTool(owner_, i + 1, content_.buttons[i]);
        ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    TOOLINFOW tool = WindowTool(owner_, content_.text);
    ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void PopupTooltip::RemoveTools() {
    for (size_t i = 0; i < content_.buttons.size(); ++i) {
        TOOLINFOW tool = ButtonTool(owner_, i + 1, content_.buttons[i]);
        ::SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    TOOLINFOW tool = WindowTool(owner_, content_.text);
    ::SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace nubelo::win32
