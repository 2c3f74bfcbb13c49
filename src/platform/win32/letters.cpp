/*
 * Finds message-only windows by class and title, sends them a marked block of bytes with a time
 * limit, and takes named mutexes. The marking in SendLetterTo and the check in LetterData are the
 * two ends of one exchange: the receiver's return value comes back as the sender's reply.
 */
#include "platform/win32/letters.h"

#include "core/tag_letter.h"

namespace nubelo::win32 {

std::vector<HWND> FindMailboxWindows(const std::wstring& key) {
    std::vector<HWND> found;
    HWND after = nullptr;
    // A desktop holds a handful; the bound only guards against a list that
    // changes under the search for ever.
    for (int i = 0; i < 256; ++i) {
        // Each search resumes behind the last window found; a null start means the first one. If
        // that window has died meanwhile the call fails, and the list ends with what was found so
        // far.
        after = ::FindWindowExW(HWND_MESSAGE, after, kMailboxClass, key.c_str());
        if (!after) break;
        found.push_back(after);
    }
    return found;
}

LetterSent SendLetterTo(HWND mailbox, const std::vector<uint8_t>& letter, UINT timeoutMs, int32_t& reply) {
    if (!::IsWindow(mailbox)) return LetterSent::Gone;
    COPYDATASTRUCT data{};
    data.dwData = kLetterMark;
    data.cbData = DWORD(letter.size());
    data.lpData = const_cast<uint8_t*>(letter.data());
    DWORD_PTR result = 0;
    ::SetLastError(0);
    // reply is written only on success, so after any other outcome the caller's value stands as it
    // was.
    if (::SendMessageTimeoutW(mailbox, WM_COPYDATA, 0, LPARAM(&data), SMTO_NORMAL | SMTO_ABORTIFHUNG, timeoutMs,
                              &result)) {
        reply = int32_t(result);
        return LetterSent::Answered;
    }
    return ::IsWindow(mailbox) ? LetterSent::NoAnswer : LetterSent::Gone;
}

const COPYDATASTRUCT* LetterData(LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // A null pointer is accepted only with a count of zero, which is an empty letter.
    if (!data || data->dwData != kLetterMark || (!data->lpData && data->cbData)) return nullptr;
    return data;
}

unique_mutex_lock TakeNamedLock(const std::wstring& name, DWORD timeoutMs) {
    const std::wstring full = L"Local\\" + name;
    unique_kernel mutex(::CreateMutexW(nullptr, FALSE, full.c_str()));
    if (!mutex) return {};
    const HANDLE waitOn = mutex.get();
    // The deadline is fixed once, so handling messages does not restart the wait: after 1500 of
    // 2000 ms, 500 are left. With 0 left the mutex is still tried once.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : DWORD(deadline - now);
        const DWORD waited = ::MsgWaitForMultipleObjects(1, &waitOn, FALSE, left, QS_SENDMESSAGE);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) return unique_mutex_lock(mutex.release());
        // WAIT_OBJECT_0 + 1 means a sent message is waiting; a timeout or a failed wait leaves
        // with an empty lock.
        if (waited != WAIT_OBJECT_0 + 1) break;
        // Handles the messages sent to this thread's windows, and no other.
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return {};
}

}  // namespace nubelo::win32
