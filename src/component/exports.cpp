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

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        component::SetModule(instance);
        win32::SetModuleInstance(instance);
        return component::OpenThreadStateSlot();
    case DLL_THREAD_DETACH:
        component::FreeCallingThreadState();
        break;
    case DLL_PROCESS_DETACH:
        // reserved is null for FreeLibrary, non-null at process exit.
        component::CloseThreadStateSlot(reserved == nullptr);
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
