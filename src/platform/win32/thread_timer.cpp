#include "platform/win32/thread_timer.h"

#include <windows.h>

#include <algorithm>

#include "platform/long_timer.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_table.h"

namespace nubelo::win32 {
namespace {

constexpr wchar_t kClassName[] = L"NubeloThreadTimer";
constexpr UINT_PTR kTimerId = 1;

volatile LONG liveTimers = 0;

class MessageOnlyTimer;
WindowTable<MessageOnlyTimer>& Timers() {
    static WindowTable<MessageOnlyTimer> table;
    return table;
}

class MessageOnlyTimer final : public ThreadTimer {
public:
    MessageOnlyTimer(uint64_t periodMs, std::function<void()> tick) : tick_(std::move(tick)) {
        chain_.Start(periodMs);
    }
    ~MessageOnlyTimer() override {
        if (!hwnd_) return;
        Timers().Remove(hwnd_.get());
        hwnd_.reset();
        ::InterlockedDecrement(&liveTimers);
    }

    bool Open() {
        if (!EnsureClass()) return false;
        hwnd_.reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(),
                                      nullptr));
        if (!hwnd_) return false;
        ::InterlockedIncrement(&liveTimers);
        return Timers().Add(hwnd_.get(), this) && Arm();
    }

private:
    static bool EnsureClass() {
        static const bool registered = [] {
            const HINSTANCE instance = ModuleInstance();
            WNDCLASSEXW existing{};
            existing.cbSize = sizeof existing;
            // A class left by an earlier copy of the module points into freed code.
            if (::GetClassInfoExW(instance, kClassName, &existing)) {
                if (existing.lpfnWndProc == &Proc) return true;
                ::UnregisterClassW(kClassName, instance);
            }
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &Proc;
            wc.hInstance = instance;
            wc.lpszClassName = kClassName;
            return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        return registered;
    }

    bool Arm() {
        const UINT wait = UINT(std::clamp<uint64_t>(chain_.NextWait(), 1, LongTimer::kPlatformLimitMs));
        return ::SetTimer(hwnd_.get(), kTimerId, wait, nullptr) != 0;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // From the table: any process may find this window and rewrite its user data.
        MessageOnlyTimer* const self = message == WM_TIMER ? Timers().Find(hwnd) : nullptr;
        if (self && wParam == kTimerId) {
            self->OnTick();
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void OnTick() {
        const uint64_t before = chain_.NextWait();
        const bool due = chain_.Elapsed();
        if (chain_.NextWait() != before) Arm();
        if (!due) return;
        // The tick may destroy this object: it runs from a copy, last.
        const std::function<void()> tick = tick_;
        try {
            tick();
        } catch (...) {
            // nothing crosses the window system's frames
        }
    }

    unique_hwnd hwnd_;
    LongTimer chain_;
    std::function<void()> tick_;
};

}  // namespace

std::unique_ptr<ThreadTimer> StartMessageOnlyTimer(uint64_t periodMs, std::function<void()> tick) {
    try {
        auto timer = std::make_unique<MessageOnlyTimer>(periodMs, std::move(tick));
        if (!timer->Open()) return nullptr;
        return timer;
    } catch (...) {
        return nullptr;
    }
}

long LiveThreadTimers() { return ::InterlockedCompareExchange(&liveTimers, 0, 0); }

bool RunMessageLoopUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (done()) return true;
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            const ULONGLONG spent = ::GetTickCount64() - start;
            if (spent >= ULONGLONG(timeoutMs)) return false;
            wait = DWORD(std::min<ULONGLONG>(ULONGLONG(timeoutMs) - spent, INFINITE - 1));
        }
        // Wakes for posted, sent and input messages alike.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(int(msg.wParam));
                return done();
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            if (done()) return true;
        }
    }
}

}  // namespace nubelo::win32
