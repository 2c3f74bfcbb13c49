#include "platform/win32/mailbox_window.h"

#include <windows.h>

#include "core/tag_letter.h"
#include "platform/win32/handles.h"
#include "platform/win32/letters.h"
#include "platform/win32/module_ref.h"
#include "platform/win32/module_window.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_table.h"

namespace nubelo::win32 {
namespace {

class MailboxWindow;
WindowTable<MailboxWindow>& Mailboxes() {
    static WindowTable<MailboxWindow> table;
    return table;
}

class MailboxWindow final : public Mailbox {
public:
    explicit MailboxWindow(LetterAnswer answer) : answer_(std::move(answer)) {}
    ~MailboxWindow() override {
        if (!hwnd_) return;
        Mailboxes().Remove(hwnd_.get());
        hwnd_.reset();
    }

    bool Open(const std::u16string& key) {
        if (!EnsureClass()) return false;
        hwnd_.reset(::CreateWindowExW(0, kMailboxClass, WideChars(key), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      ModuleInstance(), nullptr));
        return hwnd_ && Mailboxes().Add(hwnd_.get(), this);
    }
    WindowHandle Handle() override { return ToHandle(hwnd_.get()); }

private:
    static bool EnsureClass() {
        static const bool registered = [] {
            WNDCLASSEXW design{};
            design.lpfnWndProc = &Proc;
            design.lpszClassName = kMailboxClass;
            return RegisterModuleWindowClass(design);
        }();
        return registered;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_COPYDATA) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        MailboxWindow* const self = Mailboxes().Find(hwnd);
        const COPYDATASTRUCT* data = LetterData(lParam);
        if (!self || !data || data->cbData > kMaxLetterBytes) return kReplyNotMine;
        // The answer may close this mailbox: it runs from a copy.
        const LetterAnswer answer = self->answer_;
        try {
            return answer(static_cast<const uint8_t*>(data->lpData), data->cbData);
        } catch (...) {
            return kReplyNotMine;  // nothing crosses the window system's frames
        }
    }

    ModuleRef moduleRef_;  // first in, last out: the window's procedure is our code
    unique_hwnd hwnd_;
    LetterAnswer answer_;
};

}  // namespace

std::unique_ptr<Mailbox> OpenMailboxWindow(const std::u16string& key, LetterAnswer answer) {
    try {
        auto mailbox = std::make_unique<MailboxWindow>(std::move(answer));
        if (!mailbox->Open(key)) return nullptr;
        return mailbox;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace nubelo::win32
