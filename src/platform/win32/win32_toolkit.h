// The toolkit seam over user32: popup windows on the calling thread.
#pragma once

#include "platform/desktop.h"

namespace nubelo::win32 {

// Stateless: one instance serves every thread, each window living on the
// thread that created it.
class Win32Toolkit final : public Toolkit {
public:
    PopupWindow* CreatePopupWindow(std::shared_ptr<PopupEvents> events) override;
    bool Show(PopupWindow& window, bool modal) override;
    std::unique_ptr<ThreadTimer> StartThreadTimer(uint64_t periodMs, std::function<void()> tick) override;
    bool RunUntil(const std::function<bool()>& done, int64_t timeoutMs) override;
    std::unique_ptr<Mailbox> OpenMailbox(const std::u16string& key, LetterAnswer answer) override;
};

}  // namespace nubelo::win32
