// The journal of outcomes on the file system: %LOCALAPPDATA%\Nubelo\ holds
// journal.log (the current generation), journal.old.log (the older one)
// and journal.lock, whose first byte is the lock (LockFileEx). The system
// lets go of a file lock when its process dies, however it dies, so a
// crashed writer never holds the journal; a hung one costs each other
// writer 2 s and an entry, never more.
#pragma once

#include <memory>
#include <string>

#include "core/journal.h"

namespace nubelo::win32 {

// The folder of the current user's journal; "" when LOCALAPPDATA is not set.
std::u16string UserJournalFolder();
// The current user's journal; nullptr when LOCALAPPDATA is not set.
std::unique_ptr<JournalFiles> OpenUserJournal();

}  // namespace nubelo::win32
