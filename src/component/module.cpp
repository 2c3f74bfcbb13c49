#include "component/module.h"

#include <atomic>
#include <vector>

#include "platform/win32/popup_accessible.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::component {
namespace {

HINSTANCE g_module = nullptr;
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

}  // namespace

void SetModule(HINSTANCE instance) { g_module = instance; }
HINSTANCE Module() { return g_module; }

std::wstring ModulePath() {
    // Paths may exceed MAX_PATH; grow until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        const DWORD n = GetModuleFileNameW(g_module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void LockServer(bool lock) { lock ? ++g_locks : --g_locks; }

bool CanUnload() {
    return g_objects.load() == 0 && g_locks.load() == 0 && win32::LivePopupWindows() == 0 &&
           win32::LiveAccessibleObjects() == 0;
}

}  // namespace nubelo::component
