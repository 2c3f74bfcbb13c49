// A tagged notification's mailbox: a message-only window of the calling
// thread, titled with its key, that answers letters (WM_COPYDATA). No walk
// of the top-level windows sees it, so the column's protocol is untouched.
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace nubelo::win32 {

// nullptr when the window cannot be made. Destroy it on the same thread.
std::unique_ptr<Mailbox> OpenMailboxWindow(const std::u16string& key, LetterAnswer answer);

}  // namespace nubelo::win32
