// Temporary stand-ins so that the DLL links before the popup and the Win32
// platform are in; removed when they land.
#include <stdexcept>

#include "platform/win32/win32_platform.h"
#include "popup/show_popup.h"

namespace nubelo {
#ifdef NUBELO_PENDING_WIN32
namespace win32 {
namespace {
HINSTANCE g_instance = nullptr;
}
void SetModuleInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE ModuleInstance() { return g_instance; }
Desktop& SharedDesktop() { throw std::runtime_error("no desktop yet"); }
Toolkit& SharedToolkit() { throw std::runtime_error("no toolkit yet"); }
long LivePopupWindows() { return 0; }
}  // namespace win32
#endif
#ifdef NUBELO_PENDING_POPUP
bool ShowPopup(Desktop&, Toolkit&, const ThreadStatePtr&, std::u16string* error) {
    if (error) *error = u"The popup is not built yet.";
    return false;
}
#endif
}  // namespace nubelo
