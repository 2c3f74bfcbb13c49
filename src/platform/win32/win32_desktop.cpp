// The window, screen and clock half of the desktop seam.
#include "platform/win32/win32_desktop.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/letters.h"
#include "platform/win32/popup_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/screen.h"

namespace nubelo::win32 {
namespace {

static_assert(sizeof(WINDOWPLACEMENT) == 44, "the placement record is 44 bytes long");

std::string WideToAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The title of a window of another thread, or of one of the thread's popups,
// read from the window system's own copy (InternalGetWindowText) instead of
// by WM_GETTEXT, which would wait for another thread to answer.
std::string ForeignWindowText(HWND h) {
    constexpr size_t kMaxTitle = size_t(1) << 20;
    std::wstring text(256, L'\0');
    for (;;) {
        const int n = ::InternalGetWindowText(h, text.data(), int(text.size()));
        if (n <= 0) return {};
        // A full buffer may have cut the title: read again with more room.
        if (size_t(n) + 1 < text.size() || text.size() >= kMaxTitle) {
            text.resize(size_t(n));
            return WideToAnsi(text);
        }
        text.resize(text.size() * 2);
    }
}

// A title read by the length query, kept for the copy that the walk makes
// right after it, so that a window of another thread is read once, not
// twice. Any other text query of the thread replaces or drops it, and it is
// kept only briefly.
struct TitleRead {
    static constexpr ULONGLONG kKeptMs = 50;
    DWORD thread = 0;
    HWND window = nullptr;
    bool held = false;
    ULONGLONG readAt = 0;
    size_t length = 0;
    char text[512] = {};

    void Forget() { held = false; }

    void Hold(HWND h, const std::string& title) {
        held = title.size() <= sizeof text;
        if (!held) return;
        window = h;
        readAt = ::GetTickCount64();
        length = title.size();
        std::memcpy(text, title.data(), length);
    }
    bool Holds(HWND h) const { return held && window == h && ::GetTickCount64() - readAt <= kKeptMs; }
};

// Each thread's entry of a small table in the module's own memory, not in
// thread_local data: with this runtime that data lives in heap blocks and a
// TLS index that nothing frees when the module is unloaded, so every load
// would leave them behind. Threads that share an entry only cost each other
// a second query. Entry has a thread id and Forget(), which drops what a
// previous thread left in it.
template <class Entry>
class ThreadTable {
public:
    // The calling thread's entry, used under the lock, which the caller holds
    // through Scope.
    class Scope {
    public:
        explicit Scope(ThreadTable& table) : table_(table) { ::AcquireSRWLockExclusive(&table_.lock_); }
        ~Scope() { ::ReleaseSRWLockExclusive(&table_.lock_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Entry& Mine() {
            const DWORD thread = ::GetCurrentThreadId();
            Entry& entry = table_.entries_[(thread >> 2) % kEntries];  // ids are multiples of 4
            if (entry.thread != thread) {
                entry.Forget();
                entry.thread = thread;
            }
            return entry;
        }

    private:
        ThreadTable& table_;
    };

private:
    static constexpr size_t kEntries = 16;
    SRWLOCK lock_ = SRWLOCK_INIT;
    Entry entries_[kEntries];
};

using TitleReads = ThreadTable<TitleRead>;
TitleReads titleReads;

// Which of the top-level windows that the thread listed last are its own,
// found with the list in one more request: a walk over that list can then
// read its own windows' titles as the walk must (by the length query, sent
// to the window) and the others' from the window system, without asking for
// each window which thread owns it, a round trip to the window system for
// every window of another process. A handle names one window for that
// window's life, so its owner never changes; a handle that was not in the
// list is asked about as before.
struct OwnWindows {
    DWORD thread = 0;
    bool known = false;
    std::vector<HWND> listed, own;  // sorted
    std::vector<WindowHandle> latest;  // the list as it came

    void Forget() {
        known = false;
        listed.clear();
        own.clear();
        latest.clear();
    }
    // Whether every handle of the new list was in the last one: then the
    // thread has made no window since, and the owners are known already.
    bool KnowsAll(const std::vector<WindowHandle>& handles) const {
        if (!known) return false;
        for (WindowHandle h : handles)
            if (!std::binary_search(listed.begin(), listed.end(), ToHwnd(h))) return false;
        return true;
    }
    // 1: the thread's own, 0: another thread's, -1: not known from the list.
    int Owns(HWND h) const {
        if (!known || !std::binary_search(listed.begin(), listed.end(), h)) return -1;
        return std::binary_search(own.begin(), own.end(), h) ? 1 : 0;
    }
};
ThreadTable<OwnWindows> ownWindows;

void NoteOwnWindows(const std::vector<WindowHandle>& handles) {
    ThreadTable<OwnWindows>::Scope scope(ownWindows);
    OwnWindows& entry = scope.Mine();
    try {
        // The steady desktop: the same windows, or fewer, and no new one of
        // this thread among them. The list shrinks to the new one; a window
        // of the thread that has gone stays in own, where no listed handle
        // finds it.
        if (entry.known && handles == entry.latest) return;
        if (entry.KnowsAll(handles)) {
            entry.latest = handles;
            if (handles.size() == entry.listed.size()) return;
            entry.listed.clear();
            for (WindowHandle h : handles) entry.listed.push_back(ToHwnd(h));
            std::sort(entry.listed.begin(), entry.listed.end());
            return;
        }
        entry.Forget();
        entry.latest = handles;
        for (WindowHandle h : handles) entry.listed.push_back(ToHwnd(h));
        const BOOL listed = ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM own) CALLBACK -> BOOL {
                try {
                    reinterpret_cast<std::vector<HWND>*>(own)->push_back(h);
                    return TRUE;
                } catch (...) {
                    return FALSE;
                }
            },
            reinterpret_cast<LPARAM>(&entry.own));
        // A thread with no window of its own also reads as having failed.
        if (!listed && !entry.own.empty()) return entry.Forget();
        std::sort(entry.listed.begin(), entry.listed.end());
        std::sort(entry.own.begin(), entry.own.end());
        entry.known = true;
    } catch (...) {
        entry.Forget();
    }
}

// Whether the calling thread owns h, from its latest list where that tells.
bool OwnedByThisThread(HWND h) {
    int owns = -1;
    {
        ThreadTable<OwnWindows>::Scope scope(ownWindows);
        owns = scope.Mine().Owns(h);
    }
    return owns < 0 ? OwnedByCallingThread(h) : owns == 1;
}

// Whether a title read must ask the window (one of the thread's own, whose
// procedure may answer as it likes) rather than read the system's copy. The
// thread's popups answer from that copy: asking them would only run their
// procedure, and every hook of the thread, for the same text.
bool AsksForTitle(HWND h) { return OwnedByThisThread(h) && !AnswersTitleFromSystemCopy(h); }

}  // namespace

void Win32Desktop::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    // The same windows as ::EnumWindows visits, from the one-request list:
    // ::EnumWindows would also ask, window by window, whether each still
    // exists, which for a window of another process is a round trip to the
    // window system. One that has gone meanwhile is visited and reads as
    // having no title, which is what the walk's sink makes of it either way.
    std::vector<WindowHandle> handles;
    if (ListTopLevelWindows(handles)) {
        for (WindowHandle h : handles)
            if (!visit(h)) return;
        return;
    }
    struct Walk {
        const std::function<bool(WindowHandle)>* visit;
        static BOOL CALLBACK Each(HWND h, LPARAM param) {
            auto* walk = reinterpret_cast<Walk*>(param);
            try {
                return (*walk->visit)(ToHandle(h)) ? TRUE : FALSE;
            } catch (...) {
                return FALSE;  // nothing may unwind through the system's frames
            }
        }
    } walk{&visit};
    ::EnumWindows(&Walk::Each, reinterpret_cast<LPARAM>(&walk));
}

bool Win32Desktop::ListTopLevelWindows(std::vector<WindowHandle>& handles) {
    // The top-level windows of the calling thread's desktop, which are the
    // ones EnumWindows visits, fetched in one request before the first
    // callback. EnumWindows itself would also ask whether each window still
    // exists, a round trip to the window system for every window of another
    // process; collecting handles needs none.
    struct Collect {
        std::vector<WindowHandle>* out;
        bool failed = false;
        static BOOL CALLBACK Each(HWND h, LPARAM param) {
            auto* collect = reinterpret_cast<Collect*>(param);
            try {
                collect->out->push_back(ToHandle(h));
                return TRUE;
            } catch (...) {
                collect->failed = true;
                return FALSE;
            }
        }
    } collect{&handles};
    handles.clear();
    // A list cut short would read as windows that have gone.
    if (!::EnumDesktopWindows(nullptr, &Collect::Each, reinterpret_cast<LPARAM>(&collect)) || collect.failed) {
        handles.clear();
        return false;
    }
    NoteOwnWindows(handles);
    return true;
}

int Win32Desktop::GetWindowTextLengthA(WindowHandle h) {
    const HWND window = ToHwnd(h);
    {
        TitleReads::Scope reads(titleReads);
        reads.Mine().held = false;
    }
    if (AsksForTitle(window)) return ::GetWindowTextLengthA(window);
    const std::string title = ForeignWindowText(window);
    TitleReads::Scope reads(titleReads);
    reads.Mine().Hold(window, title);
    return int(title.size());
}

int Win32Desktop::GetWindowTextA(WindowHandle h, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    const HWND window = ToHwnd(h);
    std::string text;
    bool kept = false;
    {
        // Taken or not, the title read is used up by this query.
        TitleReads::Scope reads(titleReads);
        TitleRead& read = reads.Mine();
        kept = read.Holds(window);
        if (kept) text.assign(read.text, read.length);
        read.held = false;
    }
    if (!kept) {
        if (AsksForTitle(window)) return ::GetWindowTextA(window, buffer, capacity);
        text = ForeignWindowText(window);
    }
    const size_t copied = std::min(text.size(), size_t(capacity - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return int(copied);
}

int Win32Desktop::GetClassNameA(WindowHandle h, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    return ::GetClassNameA(ToHwnd(h), buffer, capacity);
}

bool Win32Desktop::IsWindowVisible(WindowHandle h) { return ::IsWindowVisible(ToHwnd(h)) != FALSE; }

bool Win32Desktop::IsCallingThreadWindow(WindowHandle h) { return OwnedByThisThread(ToHwnd(h)); }

std::u16string Win32Desktop::AnsiToUtf16(const std::string& text) {
    if (text.empty() || text.size() > size_t(INT32_MAX)) return {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(size_t(n), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

PixelRect Win32Desktop::GetWorkArea() {
    RECT r{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return {r.left, r.top, r.right, r.bottom};
}

PixelRect Win32Desktop::GetNormalRect(WindowHandle h) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(ToHwnd(h), &placement);
    const RECT& r = placement.rcNormalPosition;
    return {r.left, r.top, r.right, r.bottom};
}

PixelRect Win32Desktop::GetWindowRect(WindowHandle h) {
    RECT r{};
    if (!::GetWindowRect(ToHwnd(h), &r)) return {};
    return {r.left, r.top, r.right, r.bottom};
}

void Win32Desktop::MoveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) {
    const HWND window = ToHwnd(h);
    if (OwnedByCallingThread(window)) {
        ::MoveWindow(window, x, y, width, height, repaint ? TRUE : FALSE);
        return;
    }
    // Another thread's window: queue the move for its thread instead of
    // waiting for that thread to carry it out.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    if (!repaint) flags |= SWP_NOREDRAW;
    ::SetWindowPos(window, nullptr, x, y, width, height, flags);
}

void Win32Desktop::RaiseTopmost(WindowHandle h) {
    const HWND window = ToHwnd(h);
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW | SWP_NOACTIVATE;
    if (!OwnedByCallingThread(window)) flags |= SWP_ASYNCWINDOWPOS;
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
}

void Win32Desktop::PostClose(WindowHandle h) { ::PostMessageA(ToHwnd(h), WM_CLOSE, 0, 0); }

double Win32Desktop::TwipsPerPixelX() { return TwipsPerPixel(); }

LocalTime Win32Desktop::Now() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);  // one reading: date, time and fraction agree
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.secondsSinceMidnight = st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond + st.wMilliseconds / 1000.0;
    return t;
}

uint64_t Win32Desktop::MonotonicMs() { return ::GetTickCount64(); }

void Win32Desktop::Sleep(int milliseconds) { ::Sleep(milliseconds > 0 ? DWORD(milliseconds) : 0); }

void Win32Desktop::SetHandCursor() {
    constexpr WORD kHand = 32649;  // IDC_HAND, spelt for the 8-bit call
    ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(kHand)));
}

}  // namespace nubelo::win32

namespace nubelo::win32 {
namespace {

class NamedLock final : public DesktopLock {
public:
    explicit NamedLock(unique_mutex_lock mutex) : mutex_(std::move(mutex)) {}

private:
    unique_mutex_lock mutex_;
};

}  // namespace

std::vector<WindowHandle> Win32Desktop::FindMailboxes(const std::u16string& key) {
    std::vector<WindowHandle> found;
    for (HWND h : FindMailboxWindows(WideString(key))) found.push_back(ToHandle(h));
    return found;
}

LetterSent Win32Desktop::SendLetter(WindowHandle mailbox, const std::vector<uint8_t>& letter, int timeoutMs,
                                    int32_t& reply) {
    return SendLetterTo(ToHwnd(mailbox), letter, UINT(timeoutMs > 0 ? timeoutMs : 0), reply);
}

std::unique_ptr<DesktopLock> Win32Desktop::LockDesktopWide(const std::u16string& name, int timeoutMs) {
    unique_mutex_lock mutex = TakeNamedLock(WideString(name), DWORD(timeoutMs > 0 ? timeoutMs : 0));
    if (!mutex) return nullptr;
    return std::make_unique<NamedLock>(std::move(mutex));
}

}  // namespace nubelo::win32
