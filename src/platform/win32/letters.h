// Letters to mailboxes over user32: message-only windows, found by class and
// title across the desktop, reached by WM_COPYDATA with a bounded wait, and a
// named mutex shared by the session's processes. Used by the DLL and by the
// command-line host, which has no DLL state: nothing here keeps any.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

// The class of every mailbox window.
inline constexpr wchar_t kMailboxClass[] = L"NubeloMailbox";

// Every message-only window of the class with that title, of any process.
std::vector<HWND> FindMailboxWindows(const std::wstring& key);

// WM_COPYDATA with the letters' mark; while it waits, the calling thread still
// handles messages sent to its own windows.
LetterSent SendLetterTo(HWND mailbox, const std::vector<uint8_t>& letter, UINT timeoutMs, int32_t& reply);

// The bytes of a letter that arrived as WM_COPYDATA's lParam; nullptr for
// other data. The bytes belong to the call.
const COPYDATASTRUCT* LetterData(LPARAM lParam);

// A mutex of the session named "Local\<name>", owned by the calling thread
// until the lock returned goes (on that thread): empty when it was not had
// within timeoutMs. A mutex abandoned by a thread that died is taken.
// Meanwhile messages sent to the thread's windows are handled.
unique_mutex_lock TakeNamedLock(const std::wstring& name, DWORD timeoutMs);

}  // namespace nubelo::win32
