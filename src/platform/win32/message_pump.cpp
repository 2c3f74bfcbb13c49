#include "platform/win32/message_pump.h"

#include <windows.h>

#include <algorithm>

namespace nubelo::win32 {

std::optional<int> PumpUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (done()) return std::nullopt;
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return int(msg.wParam);
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            // A stream of messages that another program keeps posting must
            // not hold the caller past its time; what is pending within the
            // time (all of it, for a zero timeout, in the same tick) is
            // still handled.
            if (timeoutMs >= 0 && ::GetTickCount64() - start > ULONGLONG(timeoutMs)) return std::nullopt;
            continue;
        }
        // PeekMessage may have handled a sent message that made done() true.
        if (done()) return std::nullopt;
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            const ULONGLONG spent = ::GetTickCount64() - start;
            if (spent >= ULONGLONG(timeoutMs)) return std::nullopt;
            wait = DWORD(std::min<ULONGLONG>(ULONGLONG(timeoutMs) - spent, INFINITE - 1));
        }
        // Wakes for posted, sent and input messages alike.
        if (::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_FAILED)
            return std::nullopt;
    }
}

}  // namespace nubelo::win32
