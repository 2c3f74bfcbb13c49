/*
 * Opens a message-only window and answers the letters sent to it through a callback. Proc runs on
 * the thread that made the window, finds the MailboxWindow by handle, checks the data and returns
 * the callback's number, which the sender receives as its reply.
 */
#include "platform/win32/mailbox_window.h"

#include <windows.h>

#include "core/tag_letter.h"
#include "platform/win32/handles.h"
#include "platform/win32/letters.h"
#include "platform/win32/message_only_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::win32 {
namespace {

class MailboxWindow final : public Mailbox {
public:
    explicit MailboxWindow(LetterAnswer answer) : answer_(std::move(answer)) {}
    // Members are destroyed in reverse order, so answer_ would go before window_. Closing first
    // keeps Proc from finding an object whose callback is gone.
    ~MailboxWindow() override { window_.Close(); }

    bool Open(const std::u16string& key) { return window_.Open(kMailboxClass, &Proc, WideChars(key), this); }
    WindowHandle Handle() override { return ToHandle(window_.get()); }

private:

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_COPYDATA) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        MailboxWindow* const self = MessageOnlyWindow<MailboxWindow>::Find(hwnd);
        const COPYDATASTRUCT* data = LetterData(lParam);
        // self is null before the window is entered in the table and after Close; such letters get
        // the same reply as foreign or oversized data.
        if (!self || !data || data->cbData > kMaxLetterBytes) return kReplyNotMine;
        // The answer may close this mailbox: it runs from a copy.
        const LetterAnswer answer = self->answer_;
        try {
            return answer(static_cast<const uint8_t*>(data->lpData), data->cbData);
        } catch (...) {
            return kReplyNotMine;  // nothing crosses the window system's frames
        }
    }

    MessageOnlyWindow<MailboxWindow> window_;  // first in, last out
    LetterAnswer answer_;
};

}  // namespace

std::unique_ptr<Mailbox> OpenMailboxWindow(const std::u16string& key, LetterAnswer answer) {
    // Exceptions, such as a failed allocation, become nullptr like a window that fails to open.
    try {
        auto mailbox = std::make_unique<MailboxWindow>(std::move(answer));
        if (!mailbox->Open(key)) return nullptr;
        return mailbox;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace nubelo::win32
