// The module's entry points: DllMain, the four in-process server exports and
// DllInstall, through which regsvr32 /n /i:user registers for the user alone.
#include <windows.h>

#include "component/class_factory.h"
#include "component/com_guard.h"
#include "component/module.h"
#include "component/registration.h"
#include "component/thread_state_slot.h"
#include "platform/win32/win32_platform.h"

using namespace nubelo;

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
// libstdc++'s release of its emergency exception pool, declared for memory
// checkers and not in its headers. The runtime is linked in statically, so
// the pool is this module's own: left alone, every unload would leave it in
// the process's heap (tens of kilobytes a time).
void __freeres() noexcept;
}  // namespace __gnu_cxx
#endif

namespace {

// Last thing at FreeLibrary: no code of the module throws after this.
void ReleaseRuntime() {
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        win32::SetModuleInstance(instance);
        return component::OpenThreadStateSlot();
    case DLL_THREAD_DETACH:
        // Only a thread that used the component can own popups; theirs go
        // first, since they hold their share of its state.
        if (!component::CallingThreadHasState()) break;
        win32::ReleaseCallingThreadPopups();
        component::FreeCallingThreadState();
        break;
    case DLL_PROCESS_DETACH:
        // reserved is null for FreeLibrary, non-null at process exit.
        component::CloseThreadStateSlot(reserved == nullptr);
        if (reserved == nullptr) ReleaseRuntime();
        break;
    default:
        break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** result) {
    return component::Guarded([&] { return component::GetClassObject(clsid, iid, result); });
}

STDAPI DllCanUnloadNow() { return component::CanUnload() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    return component::Guarded([] { return component::RegisterServer(); });
}

STDAPI DllUnregisterServer() {
    return component::Guarded([] { return component::UnregisterServer(); });
}

STDAPI DllInstall(BOOL install, PCWSTR commandLine) {
    return component::Guarded([&] { return component::Install(install != FALSE, commandLine); });
}
