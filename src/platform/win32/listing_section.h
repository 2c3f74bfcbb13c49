// The section through which the processes of one desktop share their listing
// of the popups: a block of the paging file under a name in the session's own
// namespace, made from the session, the window station and the desktop, so
// that processes meet there exactly when their popups meet in one column.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/desktop.h"

namespace nubelo::win32 {

// "Local\Nubelo.Listing.SESSION.STATION.DESKTOP" for the calling thread;
// empty when a name cannot be read.
std::wstring ListingSectionName();

// Maps size bytes of the section called name, making it first when create is
// set and no process has. nullptr when it cannot be made or opened, or when
// the section that exists is another kind of object or too short to map.
std::unique_ptr<SharedSection> MapListingSection(const std::wstring& name, size_t size, bool create);

}  // namespace nubelo::win32
