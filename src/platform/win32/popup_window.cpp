#include "platform/win32/popup_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/popup_design.h"
#include "platform/win32/artwork.h"
#include "platform/win32/artwork_ids.h"
#include "platform/win32/handles.h"
#include "platform/win32/icon_picture.h"
#include "platform/win32/message_pump.h"
#include "platform/win32/module_window.h"
#include "platform/win32/popup_paint.h"
#include "platform/win32/screen.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_table.h"

namespace nubelo::win32 {
namespace {

constexpr wchar_t kClassName[] = L"NubeloPopup";
constexpr DWORD kStyle = WS_POPUP;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
// z-order and position changes of our own never activate the window
constexpr UINT kQuietPos = SWP_NOACTIVATE | SWP_NOOWNERZORDER;

// Posted to the window by a destroy message that may not have come from a
// DestroyWindow. A real destroy takes it away with the window; a window that
// still stands when it arrives was never destroyed, and goes then.
constexpr UINT kCheckDestroyedMessage = WM_APP + 0x22;
// Posted at creation: the window takes its icon once the thread pumps again.
// The icon shows nowhere (the popup has no caption and no task-bar button),
// and under Wine setting it costs a good part of a load.
constexpr UINT kSetIconMessage = WM_APP + 0x23;
// What the task bar sends for a window's system menu; the headers lack it.
constexpr UINT kPopupSystemMenu = 0x0313;

// The class is registered once per loaded copy of the module.
bool EnsureWindowClass(WNDPROC proc) {
    static const bool registered = [proc] {
        WNDCLASSEXW design{};
        design.style = CS_HREDRAW | CS_VREDRAW;
        design.lpfnWndProc = proc;
        design.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        design.lpszClassName = kClassName;
        return RegisterModuleWindowClass(design);
    }();
    return registered;
}

WindowTable<Win32PopupWindow>& Windows() {
    static WindowTable<Win32PopupWindow> table;
    return table;
}

size_t TimerIndex(TimerId t) { return static_cast<size_t>(t); }
UINT_PTR TimerEventId(TimerId t) { return UINT_PTR(TimerIndex(t) + 1); }

// 8.25 points at the screen's resolution.
int FaceHeight() { return -int(std::lround(8.25 * ScreenPixelsPerInch() / 72.0)); }

unique_hfont MakeTahoma(bool bold) {
    const int height = FaceHeight();
    return unique_hfont(::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
}

}  // namespace

Win32PopupWindow* Win32PopupWindow::Create(std::shared_ptr<PopupEvents> events) {
    if (!events || !EnsureWindowClass(&WindowProc)) return nullptr;
    auto window = std::make_shared<Win32PopupWindow>(std::move(events));
    window->self_ = window;
    const HWND hwnd = ::CreateWindowExW(kExStyle, kClassName, WideChars(design::kTitle), kStyle, CW_USEDEFAULT,
                                        CW_USEDEFAULT, TwipsToPixels(design::kWidth),
                                        TwipsToPixels(design::kHeight), nullptr, nullptr, ModuleInstance(),
                                        window.get());
    if (!hwnd) {
        window->self_.reset();
        return nullptr;
    }
    window->accessibility_ =
        std::make_unique<PopupAccessibility>(hwnd, static_cast<const AccessibleSource&>(*window));
    if (window->windowIcon_) ::PostMessageW(hwnd, kSetIconMessage, 0, 0);
    return window.get();
}

Win32PopupWindow::Win32PopupWindow(std::shared_ptr<PopupEvents> events)
    : events_(std::move(events)),
      backColor_(design::kBackColor),
      headerFallback_(FaceHeight(), true),
      bodyFallback_(FaceHeight(), false) {
    headerFont_ = MakeTahoma(true);
    bodyFont_ = MakeTahoma(false);
    backgroundPicture_ = LoadArtwork(NUBELO_ICON_BACKGROUND);
    windowIcon_ = LoadArtwork(NUBELO_ICON_WINDOW);
    SetPicture(Control::Ok, LoadArtwork(NUBELO_ICON_OK_FACE));
    SetPicture(Control::Icon, LoadArtwork(NUBELO_ICON_DEFAULT));
    SetPicture(Control::Exit, LoadArtwork(NUBELO_ICON_CLOSE_MARK));
}

Win32PopupWindow::~Win32PopupWindow() = default;

template <typename Call>
void Win32PopupWindow::Raise(Call&& call) {
    // The copy keeps the behaviour alive through the call even when the call
    // closes the window and the window lets go of it.
    const std::shared_ptr<PopupEvents> events = events_;
    if (!events) return;
    try {
        call(*events);
    } catch (...) {
        // The behaviour lets nothing out; should anything slip, it must not
        // cross the window system's frames.
    }
}

// ---------------------------------------------------------------- showing

bool Win32PopupWindow::ShowFirst(bool modal) {
    const std::shared_ptr<Win32PopupWindow> keep = shared_from_this();
    if (destroyed_) return false;
    if (!loaded_) {
        loaded_ = true;
        Raise([](PopupEvents& e) { e.OnLoad(); });
        if (!destroyed_) Raise([](PopupEvents& e) { e.OnResize(); });
    }
    if (!destroyed_) Show();
    if (modal) RunModalLoop();
    return true;
}

// Dispatches the thread's messages until the window is gone, however it
// goes: a posted close, a close sent from another thread, a destroy by the
// host's code, or the end of the loop itself.
void Win32PopupWindow::RunModalLoop() {
    const std::optional<int> quit = PumpUntil([this] { return destroyed_; }, kPumpForever);
    // A modal show never returns while its window exists. A quit, or a queue
    // that fails, ends the loop early: the popup then closes as a close
    // request of the system closes it, through its ordinary close path.
    if (!destroyed_) Close();
    if (!destroyed_ && hwnd_) ::DestroyWindow(hwnd_);
    // The quit belongs to the host's own loop, as after the system's modal
    // loops: posted again with its exit code once the popup is gone.
    if (quit) ::PostQuitMessage(*quit);
}

void Win32PopupWindow::Show() {
    if (hwnd_ && !::IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void Win32PopupWindow::Hide() {
    if (hwnd_) ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | kQuietPos);
}

void Win32PopupWindow::BringToTop() {
    if (!hwnd_) return;
    // Already the top of the windows that are not topmost, as a new window
    // usually is: the window system has nothing to change, and the call
    // would only cost a round trip to it (under Wine, a good part of a load).
    const HWND above = ::GetWindow(hwnd_, GW_HWNDPREV);
    if (!(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) &&
        (!above || (::GetWindowLongPtrW(above, GWL_EXSTYLE) & WS_EX_TOPMOST)))
        return;
    ::SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kQuietPos);
}

void Win32PopupWindow::MakeTopmost() {
    if (hwnd_) ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kQuietPos);
}

void Win32PopupWindow::MakeLayered(uint8_t alpha) {
    if (!hwnd_) return;
    const LONG_PTR ex = ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    if (!(ex & WS_EX_LAYERED)) ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(hwnd_, 0, alpha, LWA_ALPHA);
}

void Win32PopupWindow::Close() {
    if (closing_ || destroyed_ || !hwnd_) return;
    const std::shared_ptr<Win32PopupWindow> keep = shared_from_this();
    closing_ = true;
    Raise([](PopupEvents& e) { e.OnClose(); });
    if (!hwnd_) return;
    destroying_ = true;
    ::DestroyWindow(hwnd_);
}

// ---------------------------------------------------------------- geometry

WindowHandle Win32PopupWindow::Handle() { return hwnd_ ? ToHandle(hwnd_) : 0; }

void Win32PopupWindow::SetTitle(const std::u16string& title) {
    if (!hwnd_) return;
    writingTitle_ = true;
    ::SetWindowTextW(hwnd_, WideChars(title));
    writingTitle_ = false;
}

void Win32PopupWindow::SetBackColor(uint32_t colour) {
    backColor_ = colour & 0xFFFFFF;
    Invalidate();
}

RECT Win32PopupWindow::WindowRect() const {
    RECT r{};
    if (hwnd_) ::GetWindowRect(hwnd_, &r);
    return r;
}

double Win32PopupWindow::Left() { return PixelsToTwips(WindowRect().left); }
double Win32PopupWindow::Top() { return PixelsToTwips(WindowRect().top); }
double Win32PopupWindow::Width() {
    const RECT r = WindowRect();
    return PixelsToTwips(r.right - r.left);
}
double Win32PopupWindow::Height() {
    const RECT r = WindowRect();
    return PixelsToTwips(r.bottom - r.top);
}

void Win32PopupWindow::MoveTo(int x, int y) {
    if (hwnd_) ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | kQuietPos);
}

void Win32PopupWindow::ResizeTo(int width, int height) {
    if (!hwnd_) return;
    settingSize_ = true;
    ::SetWindowPos(hwnd_, nullptr, 0, 0, std::max(width, 0), std::max(height, 0),
                   SWP_NOMOVE | SWP_NOZORDER | kQuietPos);
    settingSize_ = false;
    Raise([](PopupEvents& e) { e.OnResize(); });
}

void Win32PopupWindow::SetLeft(double twips) { MoveTo(TwipsToPixels(twips), WindowRect().top); }
void Win32PopupWindow::SetTop(double twips) { MoveTo(WindowRect().left, TwipsToPixels(twips)); }
void Win32PopupWindow::SetWidth(double twips) {
    const RECT r = WindowRect();
    ResizeTo(TwipsToPixels(twips), r.bottom - r.top);
}
void Win32PopupWindow::SetHeight(double twips) {
    const RECT r = WindowRect();
    ResizeTo(r.right - r.left, TwipsToPixels(twips));
}

// ---------------------------------------------------------------- controls

TwipsRect Win32PopupWindow::ControlRect(Control control) {
    if (control == Control::Form) return {Left(), Top(), Width(), Height()};
    return controls_[control].rect;
}

void Win32PopupWindow::SetControlRect(Control control, const TwipsRect& rect) {
    if (control == Control::Form) {
        MoveTo(TwipsToPixels(rect.left), TwipsToPixels(rect.top));
        ResizeTo(TwipsToPixels(rect.width), TwipsToPixels(rect.height));
        return;
    }
    // A layout that leaves a control where it was (a text update that keeps
    // the height) draws nothing again.
    if (controls_[control].rect == rect) return;
    controls_[control].rect = rect;
    if (tooltip_.Made() && (IsButton(control) || control == Control::Panel)) tooltip_.Update(Tooltip());
    Invalidate();
}

void Win32PopupWindow::SetControlVisible(Control control, bool visible) {
    if (control == Control::Form) {
        if (visible) Show();
        else if (hwnd_) ::ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    if (controls_[control].visible == visible) return;
    controls_[control].visible = visible;
    if (tooltip_.Made() && IsButton(control)) tooltip_.Update(Tooltip());
    Invalidate();
}

void Win32PopupWindow::SetLabelText(Control label, const std::u16string& text) {
    // The OK image takes a caption too: a fitted face draws it as a push button.
    if (!IsLabel(label) && !IsButton(label) && label != Control::Ok) return;
    if (controls_[label].text == text) return;
    controls_[label].text = text;
    if (tooltip_.Made()) tooltip_.Update(Tooltip());
    // A new text draws within its label's band; a change of the window's
    // height or of the layout invalidates the whole window on its own.
    InvalidateControl(label);
}

void Win32PopupWindow::SetFittedText() {
    fittedText_ = true;
    Invalidate();
}

// The popup's whole text, and each shown button's caption over it.
TooltipContent Win32PopupWindow::Tooltip() const {
    TooltipContent content{TooltipText(controls_[Control::Header].text, controls_[Control::Body].text), {}};
    for (Control b : kButtonControls)
        if (controls_[b].visible) content.buttons.push_back({controls_.PixelRect(b), controls_[b].text});
    return content;
}

HFONT Win32PopupWindow::TextFont(Control label) {
    if (label == Control::Header) return headerFallback_.For(headerFont_.get(), controls_[label].text);
    if (label == Control::Body) return bodyFallback_.For(bodyFont_.get(), controls_[label].text);
    return bodyFont_.get();  // the captions
}

const TextMeasure* Win32PopupWindow::TextMeasureOf(Control control) {
    LabelMeasure& m = control == Control::Header ? headerMeasure_ : bodyMeasure_;
    const HFONT font = control == Control::Header || control == Control::Body ? TextFont(control) : bodyFont_.get();
    if (!m.measure || m.font != font) {
        m.measure = std::make_unique<FontTextMeasure>(font);
        m.font = font;
    }
    return m.measure->Measure();
}

void Win32PopupWindow::SetLabelColor(Control label, uint32_t colour) {
    if (!IsLabel(label)) return;
    controls_[label].colour = colour & 0xFFFFFF;
    Invalidate();
}

void Win32PopupWindow::SetFillColor(Control control, uint32_t colour) {
    if (control != Control::Border && control != Control::Panel) return;
    controls_[control].colour = colour & 0xFFFFFF;
    Invalidate();
}

void Win32PopupWindow::SetPicture(Control image, PictureRef picture) {
    if (!IsImage(image)) return;
    ControlState& c = controls_[image];
    // Every picture in the module is an IconPicture: MakeIconPicture makes
    // them all, and the painting draws them as such.
    c.picture = picture;
    if (picture) {  // not stretched: the image takes its picture's size
        c.rect.width = PixelsToTwips(picture->WidthPixels());
        c.rect.height = PixelsToTwips(picture->HeightPixels());
    }
    Invalidate();
}

PictureRef Win32PopupWindow::StockPicture(const std::string& key) {
    auto found = stockPictures_.find(key);
    if (found != stockPictures_.end()) return found->second;
    PictureRef picture = LoadStockPicture(key);
    if (picture) stockPictures_.emplace(key, picture);
    return picture;
}

void Win32PopupWindow::SetProgressValue(int32_t percent) {
    const int32_t value = std::clamp<int32_t>(percent, 0, 100);
    if (controls_[Control::Progress].value == value) return;
    controls_[Control::Progress].value = value;
    // The bar's strip alone, drawn at once: a bar that moves many times a
    // second costs no invalidation, no paint message and no other control.
    if (!hwnd_ || !canvas_.DrawNow(hwnd_, controls_.PixelRect(Control::Progress), Style(), controls_))
        InvalidateControl(Control::Progress);
}

// ---------------------------------------------------------------- timers

void Win32PopupWindow::SetTimer(TimerId timer, uint64_t periodMs, bool enabled) {
    if (TimerIndex(timer) >= timers_.size()) return;
    Timer& t = timers_[TimerIndex(timer)];
    t.enabled = enabled && hwnd_ && !destroyed_;
    if (!t.enabled) {
        if (hwnd_) ::KillTimer(hwnd_, TimerEventId(timer));
        return;
    }
    t.chain.Start(periodMs);
    t.armedMs = t.chain.NextWait();
    if (!ArmWindowTimer(hwnd_, TimerEventId(timer), t.armedMs)) t.enabled = false;
}

void Win32PopupWindow::OnTimerMessage(UINT_PTR id) {
    if (id == 0 || id > timers_.size() || closing_) return;
    const TimerId timer = static_cast<TimerId>(id - 1);
    Timer& t = timers_[id - 1];
    if (!t.enabled) return;  // a tick queued before the timer was stopped
    const bool due = t.chain.Elapsed();
    if (t.chain.NextWait() != t.armedMs) {
        // A long period goes on with its next piece.
        t.armedMs = t.chain.NextWait();
        ArmWindowTimer(hwnd_, id, t.armedMs);
    }
    if (due) Raise([timer](PopupEvents& e) { e.OnTimer(timer); });
}

// ---------------------------------------------------------------- pointer

void Win32PopupWindow::OnButtonDown(POINT at) {
    pressed_ = controls_.HitTest(at);
    if (IsButton(*pressed_) || (fittedText_ && *pressed_ == Control::Ok)) Invalidate();  // drawn pushed while held
    ::SetCapture(hwnd_);
}

void Win32PopupWindow::OnButtonUp(POINT at) {
    const std::optional<Control> pressed = pressed_;
    pressed_.reset();
    if (pressed && (IsButton(*pressed) || (fittedText_ && *pressed == Control::Ok))) Invalidate();
    if (::GetCapture() == hwnd_) ::ReleaseCapture();
    // A click is a press and a release on the same control.
    if (!pressed || controls_.HitTest(at) != *pressed) return;
    Press(*pressed);
}

// A click, or the default action of the control's accessible button.
void Win32PopupWindow::Press(Control control) {
    if (closing_) return;
    Raise([control](PopupEvents& e) { e.OnClick(control); });
}

// Whether the window is the one at the point. A point outside its rectangle
// needs no asking (the window system's answer is a round trip): no window is
// found where it does not stand.
bool Win32PopupWindow::Covers(POINT at) const {
    RECT r{};
    if (!hwnd_ || !::GetWindowRect(hwnd_, &r) || !::PtInRect(&r, at)) return false;
    return ::WindowFromPoint(at) == hwnd_;
}

bool Win32PopupWindow::PointerOver() {
    POINT at{};
    return hwnd_ && ::GetCursorPos(&at) && Covers(at);
}

// Each reading of the pointer asks the window system, and under Wine also the
// X server once the pointer has rested for a while: one reading serves both.
PopupWindow::PointerReading Win32PopupWindow::ReadPointer() {
    POINT at{};
    if (!::GetCursorPos(&at)) return {};
    return {Covers(at), PixelPoint{at.x, at.y}};
}

std::optional<PixelPoint> Win32PopupWindow::PointerPosition() {
    POINT at{};
    if (!::GetCursorPos(&at)) return std::nullopt;
    return PixelPoint{at.x, at.y};
}

bool Win32PopupWindow::PointerOverExit() const {
    POINT at{};
    if (!::GetCursorPos(&at) || !::ScreenToClient(hwnd_, &at)) return false;
    return controls_.HitTest(at) == Control::Exit;
}

// ---------------------------------------------------------------- accessibility

void Win32PopupWindow::SetAccessibleContent(const AccessibleContent& content) { accessibleContent_ = content; }

void Win32PopupWindow::Announce(const std::u16string& text) {
    if (accessibility_) accessibility_->Announce(text);
}

void Win32PopupWindow::NotifyAccessibleChange(AccessibleChange change) {
    if (accessibility_) accessibility_->NotifyChange(change);
}

RECT Win32PopupWindow::ScreenRectOf(Control control) const {
    RECT r = control == Control::Form ? WindowRect() : controls_.PixelRect(control);
    if (control != Control::Form && hwnd_) ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---------------------------------------------------------------- painting

void Win32PopupWindow::Invalidate() {
    canvas_.Invalidate();
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32PopupWindow::InvalidateControl(Control control) {
    const RECT area = controls_.PixelRect(control);
    canvas_.Invalidate(area);
    if (hwnd_) ::InvalidateRect(hwnd_, &area, FALSE);
}

PaintStyle Win32PopupWindow::Style() {
    PaintStyle style{backColor_, backgroundPicture_.get(), headerFont_.get(), bodyFont_.get(), pressed_, fittedText_};
    if (fittedText_) {
        style.headerText = TextFont(Control::Header);
        style.bodyText = TextFont(Control::Body);
    }
    return style;
}

void Win32PopupWindow::Paint() {
    PaintScope paint(hwnd_);
    if (!paint.dc()) return;
    canvas_.Paint(paint.dc(), hwnd_, paint.area(), Style(), controls_);
}

// ---------------------------------------------------------------- messages

// WM_GETTEXT and WM_GETTEXTLENGTH reach DefWindowProcW in OnMessage.
bool AnswersTitleFromSystemCopy(HWND h) {
    return ::GetWindowLongPtrW(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Win32PopupWindow::WindowProc);
}

LRESULT CALLBACK Win32PopupWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Win32PopupWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (!Windows().Add(hwnd, window)) return FALSE;
        window->hwnd_ = hwnd;
        window->moduleRef_.emplace();
    }
    Win32PopupWindow* const window = Windows().Find(hwnd);
    if (!window) {
        // The popup has let go of a window that still stands: the destroy
        // messages it met were not a DestroyWindow's. The window goes now.
        if (message == kCheckDestroyedMessage) {
            ::DestroyWindow(hwnd);
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        // Held for the whole message: a handler may destroy the window.
        const std::shared_ptr<Win32PopupWindow> keep = window->shared_from_this();
        return window->OnMessage(message, wParam, lParam);
    } catch (...) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT Win32PopupWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = hwnd_;
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;  // clicks work, activation stays where it is
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE: {
        const SIZE now{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool changed = now.cx != lastSize_.cx || now.cy != lastSize_.cy;
        lastSize_ = now;
        // A size set from outside (another popup's move) lays the controls
        // out again too; our own size changes raise the event themselves.
        if (changed && loaded_ && !settingSize_ && !closing_) Raise([](PopupEvents& e) { e.OnResize(); });
        return 0;
    }
    case WM_TIMER:
        OnTimerMessage(wParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd) pressed_.reset();
        return 0;
    case WM_MOUSEMOVE: {
        // Every move is heard: over the close image the popup sets the hand,
        // anywhere a notification that pauses on hover stops its countdown.
        if (fittedText_ && !tooltip_.Made()) tooltip_.Show(hwnd_, Tooltip());
        const Control over = controls_.HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        Raise([over](PopupEvents& e) { e.OnPointerMove(over); });
        return 0;
    }
    case WM_SETCURSOR:
        // Over the close image the popup has set the hand: keep it.
        if (LOWORD(lParam) == HTCLIENT && PointerOverExit()) return TRUE;
        break;
    case WM_CLOSE:
        Close();  // a close request of any origin takes the ordinary path
        return 0;
    case WM_SYSCOMMAND:
        return OnSystemCommand(wParam, lParam);
    // The popup has no frame, caption or system menu, so no button of the
    // pointer ever lands outside its client area: these come from another
    // program. DefWindowProc would track the button, or the menu that the
    // right button opens, in a loop of its own that waits for input.
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN:
    case WM_NCXBUTTONDBLCLK:
    case WM_CONTEXTMENU:
    case kPopupSystemMenu:
        return 0;
    case WM_SETTEXT:
        // The title is the popup's identity tag, which the column reads in
        // every process: only the popup writes it.
        if (!writingTitle_) return FALSE;
        break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:  // high contrast turned on or off among them
        if (!closing_) Raise([](PopupEvents& e) { e.OnSystemColoursChanged(); });
        break;
    case WM_GETOBJECT:
        if (accessibility_)
            if (const std::optional<LRESULT> answer = accessibility_->OnGetObject(wParam, lParam)) return *answer;
        break;
    case kPressControlMessage: {
        const Control control = static_cast<Control>(wParam);
        if ((IsImage(control) || IsButton(control)) && controls_[control].visible) Press(control);
        return 0;
    }
    case WM_DESTROY:
    case WM_NCDESTROY:
        return OnDestroyMessage(message, wParam, lParam);
    case kCheckDestroyedMessage:
        // The window outlived a destroy message: that destroy was not real.
        if (destroying_ && !destroyed_ && hwnd) ::DestroyWindow(hwnd);
        return 0;
    case kSetIconMessage:
        if (windowIcon_) {
            const HICON icon = static_cast<const IconPicture&>(*windowIcon_).Icon();
            ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The system menu's commands, whoever sends them: the popup has no menu,
// caption or frame. A close takes the ordinary path. Moving, sizing and the
// menus would start a modal loop of the window system that waits for input
// which never comes, and the window's states (minimised, maximised) and the
// rest act on a window that only the column places: all are ignored. What
// acts on the system rather than on the window goes on as before.
LRESULT Win32PopupWindow::OnSystemCommand(WPARAM wParam, LPARAM lParam) {
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        Close();
        return 0;
    case SC_SCREENSAVE:
    case SC_MONITORPOWER:
    case SC_TASKLIST:
        return ::DefWindowProcW(hwnd_, WM_SYSCOMMAND, wParam, lParam);
    default:
        return 0;
    }
}

// The window system sends a window's destroy messages from inside a
// DestroyWindow on the window's own thread, once it has hidden the window:
// WM_DESTROY, then WM_NCDESTROY. Anyone may send or post the same messages,
// and they destroy nothing. One that finds the window shown, or a
// WM_NCDESTROY of a loaded popup without the WM_DESTROY of a destroy under
// way, is such a one. (A real WM_NCDESTROY comes alone only when the window
// cannot be created, before any load.)
bool Win32PopupWindow::IsForeignDestroy(UINT message) const {
    if (destroying_) return false;
    return ::IsWindowVisible(hwnd_) || (message == WM_NCDESTROY && loaded_);
}

// Posted at every destroy message: see kCheckDestroyedMessage.
void Win32PopupWindow::CheckDestroyedLater() {
    if (hwnd_) ::PostMessageW(hwnd_, kCheckDestroyedMessage, 0, 0);
}

LRESULT Win32PopupWindow::OnDestroyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = hwnd_;
    if (IsForeignDestroy(message)) {
        // Another program's: the popup ends as a close from outside ends it,
        // through DestroyWindow. A close under way destroys the window itself.
        Close();
        return 0;
    }
    // A destroy that a hidden window meets may be real (the host's
    // DestroyWindow) or not (posted to it): the check tells, once the
    // thread pumps again.
    CheckDestroyedLater();
    if (message == WM_DESTROY) {
        destroying_ = true;
        // Destroyed without Close (by the host, say): the close handler
        // still runs, while the window exists.
        if (!closing_) {
            closing_ = true;
            Raise([](PopupEvents& e) { e.OnClose(); });
        }
    } else {
        OnDestroyed();
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- the thread's end

void Win32PopupWindow::ReleaseCallingThreadWindows() {
    std::vector<HWND> windows;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM list) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows)  // only this copy of the module's popups are in its table
        if (Win32PopupWindow* window = Windows().Find(hwnd)) window->Abandon();
}

void Win32PopupWindow::Abandon() {
    const std::shared_ptr<Win32PopupWindow> keep = shared_from_this();
    // No behaviour runs from here on: walking and moving other processes'
    // windows has no place in a thread's last moments.
    events_.reset();
    closing_ = true;
    destroying_ = true;
    if (hwnd_) ::DestroyWindow(hwnd_);
    if (!destroyed_ && hwnd_) OnDestroyed();  // the system refused: let go all the same
}

void Win32PopupWindow::OnDestroyed() {
    for (size_t i = 0; i < timers_.size(); ++i) {
        if (timers_[i].enabled) ::KillTimer(hwnd_, UINT_PTR(i + 1));
        timers_[i].enabled = false;
    }
    closing_ = true;
    destroyed_ = true;
    if (accessibility_) accessibility_->Disconnect();
    Raise([](PopupEvents& e) { e.OnDestroy(); });
    events_.reset();
    Windows().Remove(hwnd_);
    hwnd_ = nullptr;
    moduleRef_.reset();
    self_.reset();  // the caller's hold keeps this object until it returns
}

}  // namespace nubelo::win32
