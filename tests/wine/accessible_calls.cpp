// A popup's accessible object called in the popup's own process and thread,
// where the client holds the object itself, not a proxy: careless calls (NULL
// pointers, children that do not exist), the OK child's default action, the
// calls after the popup has gone, and the module kept loaded only while the
// object is held. Each case prints "ok" or "not ok"; the exit code counts the
// failures.
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "accessible_support.h"
#include "display_support.h"
#include "host_support.h"

namespace {

using host::Child;
using host::kIidAccessible;

// Raised by Check alone and read at the end of main.
int g_failures = 0;

void Check(bool passed, const char* what) {
    // A failed check is printed and counted but does not stop the run, so main has to test a
    // pointer itself before using it.
    host::Line("%s - %s", passed ? "ok" : "not ok", what);
    if (!passed) ++g_failures;
}

HRESULT CanUnload() {
    // GetModuleHandleW takes no reference, so asking does not itself keep the module loaded. If
    // the module or its export is missing the answer is E_FAIL, which matches neither of the
    // results main expects.
    HMODULE module = GetModuleHandleW(L"Nubelo.dll");
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(module ? GetProcAddress(module, "DllCanUnloadNow") : nullptr));
    return canUnload ? canUnload() : E_FAIL;
}

void CarelessCalls(IAccessible* a) {
    // Shared by the refused name calls and never freed here: each of them must leave it null, so
    // there is nothing to free.
    BSTR text = nullptr;
    VARIANT out;
    VariantInit(&out);
    VARIANT wrongType;
    VariantInit(&wrongType);  // VT_EMPTY names no element
    Check(a->get_accName(Child(CHILDID_SELF), nullptr) == E_POINTER, "get_accName(NULL) is E_POINTER");
    Check(a->get_accChildCount(nullptr) == E_POINTER, "get_accChildCount(NULL) is E_POINTER");
    Check(a->get_accRole(Child(CHILDID_SELF), nullptr) == E_POINTER, "get_accRole(NULL) is E_POINTER");
    // The popup has two children, 1 to close and 2 for OK, so 3 is the first number past the end.
    Check(a->get_accName(Child(3), &text) == E_INVALIDARG && !text, "a child beyond the last is E_INVALIDARG");
    Check(a->get_accName(Child(-7), &text) == E_INVALIDARG && !text, "a negative child is E_INVALIDARG");
    Check(a->get_accRole(wrongType, &out) == E_INVALIDARG, "a child id that is no number is E_INVALIDARG");
    Check(a->accDoDefaultAction(Child(9)) == E_INVALIDARG, "the default action of no child is E_INVALIDARG");
    Check(a->accDoDefaultAction(Child(CHILDID_SELF)) == DISP_E_MEMBERNOTFOUND,
          "the popup itself has no default action");
    // Starts as a non-null dummy so that the check proves the call cleared it. It must never be
    // used or released.
    IDispatch* child = reinterpret_cast<IDispatch*>(1);
    Check(a->get_accChild(Child(1), &child) == S_FALSE && !child, "the children are simple elements");
    LONG x = 0, y = 0, w = 0, h = 0;
    Check(a->accLocation(&x, &y, &w, &h, Child(1)) == S_OK && w > 0 && h > 0, "the close child has a location");
    VARIANT hit;
    VariantInit(&hit);
    // Uses the rectangle from the accLocation call above, both in screen coordinates: x = 100 and
    // w = 20 would test at 110.
    Check(a->accHitTest(x + w / 2, y + h / 2, &hit) == S_OK && hit.vt == VT_I4 && hit.lVal == 1,
          "a hit test at the close child's centre finds it");
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    _Display* d = nullptr;
    Check(SUCCEEDED(host::CreateDisplay(&d)) && d, "Nubelo.Display is created");
    if (!d) return 1;
    Check(SUCCEEDED(d->Popup()), "an untimed popup shows");
    // The last visible window of this thread is taken to be the popup, and an empty list gives
    // null, which the next check reports.
    std::vector<HWND> shown = host::ThreadVisibleWindows();
    HWND popup = shown.empty() ? nullptr : shown.back();
    IAccessible* a = nullptr;
    Check(popup && SUCCEEDED(AccessibleObjectFromWindow(popup, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                                       reinterpret_cast<void**>(&a))) && a,
          "the popup hands out its accessible object in its own thread");
    if (!a) return 1;
    CarelessCalls(a);

    BSTR name = nullptr;
    Check(a->get_accName(Child(2), &name) == S_OK && name && std::wstring(name) == L"OK", "the second child is OK");
    SysFreeString(name);
    Check(a->accDoDefaultAction(Child(2)) == S_OK, "the OK child's default action succeeds");
    // The action's S_OK does not show that the window has gone, so messages are pumped until the
    // thread has no windows left or the time limit is reached.
    Check(host::PumpUntilNoWindows(30000), "and the popup closes");
    Check(host::ClosedByText(d) == L"OKCLICK", "with OKCLICK, as a click on OK closes it");

    // The old string was freed above. Null is needed again so that the check can tell that a
    // refused call returned no text.
    name = nullptr;
    // Any value other than 0 would do: it shows that the failing call writes the 0 itself.
    LONG count = 5;
    Check(a->get_accName(Child(CHILDID_SELF), &name) == CO_E_OBJNOTCONNECTED && !name,
          "the name of a popup that has gone is CO_E_OBJNOTCONNECTED");
    Check(a->get_accChildCount(&count) == CO_E_OBJNOTCONNECTED && count == 0,
          "so is its child count, which reads 0");
    Check(a->accDoDefaultAction(Child(1)) == CO_E_OBJNOTCONNECTED, "so is a default action");
    // Released first, so that the accessible object is the only thing this client still holds and
    // the S_FALSE below can be put down to it.
    d->Release();
    Check(CanUnload() == S_FALSE, "the module stays loaded while a client holds the object");
    a->Release();
    Check(CanUnload() == S_OK, "and may unload once the client has let go");
    // Comes after the last unload check, because COM may unload the module here and CanUnload
    // would then find none.
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    // Any number of failures gives 1. The count itself is in the line printed above.
    return g_failures == 0 ? 0 : 1;
}
