// The seam between the popup's behaviour and the window system.
//
// Everything in popup/ and stacking/ talks to the platform through the two
// interfaces below, so the same code runs against user32/GDI inside the DLL
// (platform/win32) and against the simulated desktop of the native tests
// (platform/sim). Neither interface may grow a Win32 type.
//
// All calls are made on the thread that owns the popup concerned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/text_lines.h"
#include "core/window_values.h"

namespace nubelo {

// A point on the screen in pixels.
struct PixelPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// One reading of the local clock: the date, the time and the seconds since
// local midnight all come from the same instant.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double secondsSinceMidnight = 0;  // whole seconds plus the fraction
};

// A picture as the toolkit holds it; its size is the size it is drawn at.
class Picture {
public:
    virtual ~Picture() = default;
    virtual int WidthPixels() const = 0;
    virtual int HeightPixels() const = 0;
};
using PictureRef = std::shared_ptr<const Picture>;

// What the shell says of the user's attention right now.
enum class UserNotificationState {
    NotPresent,                 // locked, screen saver, another user's session
    Busy,                       // a full-screen application
    RunningDirect3DFullScreen,
    PresentationMode,
    AcceptsNotifications,
    QuietTime,                  // the first hours after a new user's first log-on
    App,                        // a full-screen application that takes notifications
};

// A sound to play: a sound alias of the system, or a file.
struct SoundRequest {
    enum class Kind { Alias, File } kind = Kind::Alias;
    std::u16string name;
    bool operator==(const SoundRequest&) const = default;
};

// The system's colours (0x00BBGGRR) and its high-contrast setting.
struct SystemColours {
    uint32_t window = 0xFFFFFF;
    uint32_t windowText = 0x000000;
    uint32_t highlight = 0xD77800;
    uint32_t buttonText = 0x000000;
    bool highContrast = false;
    bool operator==(const SystemColours&) const = default;
};

// A held lock that every process of the desktop shares; it is let go when
// the object is destroyed, on the thread that took it, or when its thread
// ends (a lock whose holder died is the next taker's).
class DesktopLock {
public:
    virtual ~DesktopLock() = default;
};

// How a letter to a mailbox went.
enum class LetterSent { Answered, NoAnswer, Gone };

// A block of memory that the processes of one desktop and session map under
// one name. Its bytes are anyone's: another program may have made it, written
// it or left it half written, so a reader checks everything it takes from it.
// Offsets are in bytes from the start; the word operations need offsets that
// are multiples of their width, and order every access around them (nothing
// before one moves after it, nothing after it moves before it).
class SharedSection {
public:
    virtual ~SharedSection() = default;
    virtual size_t Size() const = 0;
    // Whether the call that opened this view made the section (all zeros
    // then), rather than finding it made by another process.
    virtual bool Created() const = 0;
    virtual uint32_t Load32(size_t offset) = 0;
    virtual void Store32(size_t offset, uint32_t value) = 0;
    virtual uint64_t Load64(size_t offset) = 0;
    // Stores desired where expected is found; true when it did.
    virtual bool CompareExchange64(size_t offset, uint64_t expected, uint64_t desired) = 0;
    // Plain copies, which another process may tear.
    virtual void Read(size_t offset, void* out, size_t size) = 0;
    virtual void Write(size_t offset, const void* in, size_t size) = 0;
};

// The top-level windows of every process, the screen, the clock and the few
// files a popup looks at.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Top-level windows of all processes, visible or not. Calls visit once per
    // window, synchronously, until visit returns false.
    virtual void EnumWindows(const std::function<bool(WindowHandle)>& visit) = 0;
    // The handles of the same windows in one request, reading nothing else
    // about them: the cheap way to see which windows came and went. False,
    // with handles empty, when the list could not be had.
    virtual bool ListTopLevelWindows(std::vector<WindowHandle>& handles) = 0;
    // The 8-bit text reads. Never block on a window whose owner has stopped
    // pumping messages. Lengths and counts exclude the terminating NUL.
    virtual int GetWindowTextLengthA(WindowHandle h) = 0;
    virtual int GetWindowTextA(WindowHandle h, char* buffer, int capacity) = 0;
    virtual int GetClassNameA(WindowHandle h, char* buffer, int capacity) = 0;
    virtual bool IsWindowVisible(WindowHandle h) = 0;
    // Whether the calling thread owns h. Its title is read by asking the
    // window, which runs that window's code on this thread; any other
    // window's title is read from the window system, running nothing.
    virtual bool IsCallingThreadWindow(WindowHandle h) = 0;
    // 8-bit text to UTF-16 through the system's ANSI code page.
    virtual std::u16string AnsiToUtf16(const std::string& text) = 0;

    // The primary screen's work area in pixels; zeros when the query fails.
    virtual PixelRect GetWorkArea() = 0;
    // The window's normal (restored) rectangle in pixels; zeros for a handle
    // that names no window. For a window without the tool-window style it is
    // in workspace coordinates: offset by the work area's top-left corner.
    virtual PixelRect GetNormalRect(WindowHandle h) = 0;
    // The window's rectangle on the screen in pixels, the coordinates that
    // MoveWindow takes; zeros for a handle that names no window.
    virtual PixelRect GetWindowRect(WindowHandle h) = 0;
    // Moves and sizes any top-level window, in pixels. Must not wait on a
    // window whose owner has stopped pumping messages.
    virtual void MoveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) = 0;
    // Makes any window topmost and visible, keeping position and size, without
    // activating it and without waiting on its owner.
    virtual void RaiseTopmost(WindowHandle h) = 0;
    // Posts WM_CLOSE; nothing waits for it.
    virtual void PostClose(WindowHandle h) = 0;
    // The screen's horizontal twips-per-pixel factor (15 at 96 pixels per inch).
    virtual double TwipsPerPixelX() = 0;

    virtual LocalTime Now() = 0;
    // A monotonic millisecond count, for work that is shared across a period.
    virtual uint64_t MonotonicMs() = 0;
    virtual void Sleep(int milliseconds) = 0;
    // Sets the pointer to the system hand pointer.
    virtual void SetHandCursor() = 0;

    // The installation folder as the registry holds it; nullopt when the value
    // cannot be read.
    virtual std::optional<std::u16string> ReadInstallationPath() = 0;
    // Name (without folder) of the first file of folder, in listing order, that
    // is neither hidden nor a system file; folders are not listed. "" if none.
    virtual std::u16string FirstListedFile(const std::u16string& folder) = 0;
    // The file's name (without folder) when path names an existing file, else "".
    virtual std::u16string LookupFileName(const std::u16string& path) = 0;
    // The picture in an icon file; nullptr when the file is no readable icon.
    virtual PictureRef LoadPicture(const std::u16string& path) = 0;

    // The shell's answer; AcceptsNotifications when it has none or fails.
    virtual UserNotificationState QueryUserNotificationState() = 0;
    // Starts the sound once and returns at once: nothing of it ever waits on
    // the caller's thread. A sound that cannot be found or played is silent,
    // with no default sound in its place.
    virtual void PlaySoundAsync(const SoundRequest& sound) = 0;
    virtual SystemColours ReadSystemColours() = 0;

    // Milliseconds since 1970-01-01 UTC by the system's clock.
    virtual int64_t UtcNowMs() = 0;
    // A reading that changes whenever the user gives keyboard or pointer
    // input (the system's time of the last input); nullopt when the system
    // cannot tell.
    virtual std::optional<uint32_t> LastInputTick() = 0;
    // The user's journal of outcomes, for one writer or reader on this
    // thread; nullptr when the user has no folder for it.
    virtual std::unique_ptr<JournalFiles> OpenJournal() = 0;


    // --- Mailboxes: windows that no walk of the top-level windows sees, by
    // which a tagged notification is found and reached from any process.
    // Every mailbox of every process whose key is key, in no order.
    virtual std::vector<WindowHandle> FindMailboxes(const std::u16string& key) = 0;
    // Sends letter to the mailbox and waits at most timeoutMs for its reply.
    // While it waits, the thread still answers letters to its own mailboxes.
    virtual LetterSent SendLetter(WindowHandle mailbox, const std::vector<uint8_t>& letter, int timeoutMs,
                                  int32_t& reply) = 0;
    // The lock of that name, taken within timeoutMs; nullptr when it was not.
    // While it waits, the thread still answers letters to its own mailboxes.
    virtual std::unique_ptr<DesktopLock> LockDesktopWide(const std::u16string& name, int timeoutMs) = 0;
    // The section through which the processes of this desktop share their
    // listing of the popups, mapped size bytes long; nullptr where there is
    // none, or where the section that exists under the name cannot be mapped
    // that long.
    virtual std::unique_ptr<SharedSection> OpenListingSection(size_t size) {
        (void)size;
        return nullptr;
    }
    // The calling process's identifier: never 0, and no other living process
    // has it.
    virtual uint32_t ProcessId() { return 0; }
    // The identifier of the process that owns window h; 0 when h names no
    // window or it cannot be told.
    virtual uint32_t WindowProcessId(WindowHandle h) {
        (void)h;
        return 0;
    }
};

// The popup window's controls, in the panel's drawing order (later on top).
// The buttons and the progress bar are hidden as designed; only a popup that
// asks for them shows them.
enum class Control { Form, Border, Panel, Ok, Icon, Header, Exit, Body, Button1, Button2, Button3, Progress };
inline constexpr int kControlCount = 12;
// The buttons a popup can show, in the order added; every count of buttons
// comes from this table.
inline constexpr Control kButtonControls[] = {Control::Button1, Control::Button2, Control::Button3};
inline constexpr size_t kButtonCount = sizeof kButtonControls / sizeof kButtonControls[0];
// The popup window's timers.
enum class TimerId { LabelBlink, Close, Move, Display, MoveDown };

// A control's position and size in twips; panel controls count from the
// panel's top-left corner.
struct TwipsRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

// What assistive technology reads of a popup: its accessible object's name
// and description, and its push buttons in reading order, each pressing the
// control that a click on it would.
struct AccessibleButton {
    Control control = Control::Exit;
    std::u16string name;
    bool operator==(const AccessibleButton&) const = default;
};
struct AccessibleContent {
    std::u16string name;
    std::u16string description;
    std::vector<AccessibleButton> buttons;
    bool operator==(const AccessibleContent&) const = default;
};
// A change of the content that screen readers are told about.
enum class AccessibleChange { Name, Description };

// What the popup's behaviour hears from its window. The toolkit calls these on
// the window's thread, one at a time.
class PopupEvents {
public:
    virtual ~PopupEvents() = default;
    virtual void OnLoad() = 0;    // once, inside the first show, while hidden
    virtual void OnResize() = 0;  // after every size change and at the first show
    virtual void OnTimer(TimerId timer) = 0;
    virtual void OnClick(Control control) = 0;
    virtual void OnPointerMove(Control control) = 0;
    virtual void OnClose() = 0;  // every close, before the window is destroyed
    virtual void OnDestroy() = 0;  // the window is gone: drop every use of it
    // The system's colours or its high-contrast setting may have changed.
    // Only popups that draw in the system's colours care.
    virtual void OnSystemColoursChanged() {}
};

// The popup's own window, as the toolkit realises it. Positions and sizes are
// the window's outer ones, in twips, read back from whole pixels.
class PopupWindow {
public:
    virtual ~PopupWindow() = default;
    virtual WindowHandle Handle() = 0;
    virtual void SetTitle(const std::u16string& title) = 0;
    virtual void SetBackColor(uint32_t colour) = 0;  // 0x00BBGGRR
    virtual double Left() = 0;
    virtual double Top() = 0;
    virtual double Width() = 0;
    virtual double Height() = 0;
    virtual void SetLeft(double twips) = 0;
    virtual void SetTop(double twips) = 0;
    virtual void SetWidth(double twips) = 0;   // raises OnResize
    virtual void SetHeight(double twips) = 0;  // raises OnResize
    // Makes the window visible without activating it.
    virtual void Show() = 0;
    // Hides it, for a popup that has handed its slot to another.
    virtual void Hide() {}
    // SetWindowPos(HWND_TOP, SWP_NOMOVE | SWP_NOSIZE), without activating.
    virtual void BringToTop() = 0;
    // SetWindowPos(HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE), without activating.
    virtual void MakeTopmost() = 0;
    // Adds the layered style and sets the constant alpha.
    virtual void MakeLayered(uint8_t alpha) = 0;
    // Enables the timer with the period (restarting its count) or disables it.
    // Periods beyond the platform timer's range are reached exactly.
    virtual void SetTimer(TimerId timer, uint64_t periodMs, bool enabled) = 0;
    // Closes the window: OnClose runs within this call, then the window and
    // its timers are destroyed. A second call does nothing.
    virtual void Close() = 0;

    virtual TwipsRect ControlRect(Control control) = 0;
    virtual void SetControlRect(Control control, const TwipsRect& rect) = 0;
    virtual void SetControlVisible(Control control, bool visible) = 0;
    // The text of a label or the caption of a button.
    virtual void SetLabelText(Control label, const std::u16string& text) = 0;
    virtual void SetLabelColor(Control label, uint32_t colour) = 0;
    // The colour of the frame's line (Border) or of the panel's fill (Panel).
    virtual void SetFillColor(Control control, uint32_t colour) = 0;
    // An image control takes the picture's own size (not stretched).
    virtual void SetPicture(Control image, PictureRef picture) = 0;
    // The picture an image control shows now; nullptr for none.
    virtual PictureRef ControlPicture(Control image) = 0;
    // The image list: the stock picture stored under key, nullptr if none.
    virtual PictureRef StockPicture(const std::string& key) = 0;

    // What the window's accessible object reports from now on. A press of
    // one of its buttons reaches OnClick as a click on that control does.
    virtual void SetAccessibleContent(const AccessibleContent& content) = 0;
    // Asks screen readers to announce the popup now, with text.
    virtual void Announce(const std::u16string& text) = 0;
    // Tells screen readers that the accessible content changed.
    virtual void NotifyAccessibleChange(AccessibleChange change) = 0;
    // The progress bar's value, 0 to 100.
    virtual void SetProgressValue(int32_t percent) = 0;
    // Whether the pointer rests over this window now (not over another
    // window that covers it).
    virtual bool PointerOver() = 0;
    // From now on the labels, the buttons and the OK push button show their
    // text as it is ("&" is an "&"), the labels broken into the lines that
    // TextMeasureOf gives, whole lines only, the last one that shows ending
    // in "…" when text is left; the OK image becomes a push button captioned
    // with its text. A Display popup never asks for it.
    virtual void SetFittedText() {}
    // How the control's text measures in the font it is drawn with, in
    // twips; nullptr when the toolkit cannot tell.
    virtual const TextMeasure* TextMeasureOf(Control control) {
        (void)control;
        return nullptr;
    }
    // Where the pointer stands on the screen now; nullopt when the system
    // cannot tell (no pointer, or the desktop is not this session's).
    virtual std::optional<PixelPoint> PointerPosition() { return std::nullopt; }
    // PointerOver() and PointerPosition() from one reading of the pointer,
    // for a check that needs both at every period.
    struct PointerReading {
        bool over = false;
        std::optional<PixelPoint> position;
    };
    virtual PointerReading ReadPointer() { return {PointerOver(), PointerPosition()}; }
};

// A timer of the thread itself, owned by no top-level window, so that no
// walk of the windows ever sees it. It stops when the object is destroyed.
class ThreadTimer {
public:
    virtual ~ThreadTimer() = default;
};

// A mailbox of the calling thread; it closes when the object is destroyed.
class Mailbox {
public:
    virtual ~Mailbox() = default;
    virtual WindowHandle Handle() = 0;
};
// Answers one letter, on the mailbox's thread, with the reply its sender
// gets. The bytes are another process's: nothing in them is trusted.
using LetterAnswer = std::function<int32_t(const uint8_t* data, size_t size)>;

// Creates and shows popup windows on the calling thread.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    // Creates a new hidden popup window. The window holds events alive until
    // it has been destroyed (after OnDestroy). nullptr when it cannot be made.
    // The window may be destroyed from inside any event (the host's code runs
    // inside many window-system calls); the object stays valid, its members
    // doing nothing, until every event call under way has returned.
    virtual PopupWindow* CreatePopupWindow(std::shared_ptr<PopupEvents> events) = 0;
    // Shows the window: OnLoad runs while it is hidden, then OnResize, then it
    // becomes visible without taking activation or focus. Modal: runs a message
    // loop that dispatches all of the thread's messages and returns as soon as
    // the window has been destroyed, however it went. A WM_QUIT, or any other
    // early end of the loop, first closes the window as a close request of the
    // system does; the quit is posted again once it is gone. Returns false
    // when showing fails.
    virtual bool Show(PopupWindow& window, bool modal) = 0;
    // Calls tick on this thread every periodMs while the thread pumps, until
    // the returned object is destroyed (on this thread). nullptr when no
    // timer can be made.
    virtual std::unique_ptr<ThreadTimer> StartThreadTimer(uint64_t periodMs, std::function<void()> tick) = 0;
    // Runs a message loop that dispatches all of the thread's messages until
    // done() holds (tested after each) or timeoutMs have passed (negative: no
    // limit). True when done() held. A request to end the thread (WM_QUIT)
    // ends the loop too and is left for the host's own loop.
    virtual bool RunUntil(const std::function<bool()>& done, int64_t timeoutMs) = 0;
    // Opens a mailbox with key on this thread; answer hears every letter sent
    // to it while it is open. nullptr when none can be made.
    virtual std::unique_ptr<Mailbox> OpenMailbox(const std::u16string& key, LetterAnswer answer) = 0;
};

}  // namespace nubelo
