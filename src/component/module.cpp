/*
 * Finds the module's path and counts the server locks that, together with the module references,
 * decide whether the DLL may unload.
 */
#include "component/module.h"

#include <atomic>
#include <vector>

#include "platform/win32/module_ref.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::component {
namespace {

std::atomic<long> g_serverLocks{0};

}  // namespace

std::wstring ModulePath() {
    // Paths may exceed MAX_PATH; grow until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        const DWORD n = GetModuleFileNameW(win32::ModuleInstance(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A name that was cut off returns the full buffer size, so only a smaller n is a whole
        // path.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

void LockServer(bool lock) {
    if (lock) {
        ++g_serverLocks;
        return;
    }
    long held = g_serverLocks.load();
    // A failed exchange reloads held, so the test against zero is repeated with the current count.
    while (held > 0 && !g_serverLocks.compare_exchange_weak(held, held - 1)) {
    }
}

bool CanUnload() { return win32::ModuleRef::Held() == 0 && g_serverLocks.load() == 0; }

}  // namespace nubelo::component
