#include "component/module.h"

#include <atomic>
#include <vector>

#include "platform/win32/popup_accessible.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::component {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

}  // namespace

std::wstring ModulePath() {
    // Paths may exceed MAX_PATH; grow until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        const DWORD n = GetModuleFileNameW(win32::ModuleInstance(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
// An unlock without a lock is ignored: the count never goes below zero, where
// a later lock would no longer keep the module loaded.
void LockServer(bool lock) {
    if (lock) {
        ++g_locks;
        return;
    }
    long held = g_locks.load();
    while (held > 0 && !g_locks.compare_exchange_weak(held, held - 1)) {
    }
}

bool CanUnload() {
    return g_objects.load() == 0 && g_locks.load() == 0 && win32::LivePopupWindows() == 0 &&
           win32::LiveAccessibleObjects() == 0 &&
           win32::LiveThreadTimers() == 0;
}

}  // namespace nubelo::component
