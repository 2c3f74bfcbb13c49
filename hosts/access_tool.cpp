// Reads popups as assistive technology does, from another process, for the
// end-to-end tests.
//
//   access_tool read  TIMEOUT [CHILD]  the newest settled popup's accessible
//                                      object: role, name, description and
//                                      children; with CHILD (a child's name)
//                                      it then does that child's default
//                                      action, waits until the popup is gone
//                                      and calls the object again
//   access_tool alert TIMEOUT          hooks EVENT_SYSTEM_ALERT out of context
//                                      and waits for one from a popup's window
//   access_tool change TIMEOUT         hooks the name and description changes out
//                                      of context and waits for one of each from a
//                                      popup's window
//
// Every wait polls with a bound (TIMEOUT seconds) and exits 2 when it runs out.
#include <windows.h>
#include <oleacc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "accessible_support.h"
#include "host_support.h"

namespace {

using host::Child;
using host::kIidAccessible;

HWND NewestSettled() { return host::Newest(host::SettledPopups()); }

// SysStringLen gives 0 for a null BSTR, and passing the length keeps any embedded null characters.
std::string Text(BSTR text) { return host::Utf8(std::wstring(text ? text : L"", SysStringLen(text))); }

// name, or "(hr)" when the call fails.
std::string NameOf(IAccessible* object, LONG id, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    BSTR text = nullptr;
    const HRESULT hr = (object->*get)(Child(id), &text);
    // S_FALSE, which a getter returns when it has no text to give, is not S_OK, so it also shows
    // as a code in parentheses rather than as an empty name.
    std::string result = hr == S_OK ? Text(text) : host::HrText(hr);
    if (hr != S_OK) result.insert(result.begin(), '('), result.push_back(')');
    SysFreeString(text);
    return result;
}

long RoleOf(IAccessible* object, LONG id) {
    VARIANT role;
    VariantInit(&role);
    // A role may also come as a string; that gives -1, as a failed call does.
    if (FAILED(object->get_accRole(Child(id), &role)) || role.vt != VT_I4) return -1;
    return role.lVal;
}

// The calls a client still holding the object makes after the popup is gone.
void CallAfterClose(IAccessible* object) {
    BSTR text = nullptr;
    host::Line("AFTER-NAME=%s", host::HrText(object->get_accName(Child(CHILDID_SELF), &text)).c_str());
    SysFreeString(text);
    LONG count = 0;
    host::Line("AFTER-CHILDCOUNT=%s", host::HrText(object->get_accChildCount(&count)).c_str());
    VARIANT role;
    VariantInit(&role);
    host::Line("AFTER-ROLE=%s", host::HrText(object->get_accRole(Child(CHILDID_SELF), &role)).c_str());
    // Child 1 exists whenever this runs: Read gets here only after it has found and pressed a
    // child.
    host::Line("AFTER-ACTION=%s", host::HrText(object->accDoDefaultAction(Child(1))).c_str());
}

// Returns 0 when done, 2 on a timeout, 3 when the window yields no accessible object and 4 when no
// child has the name in press.
int Read(DWORD timeoutMs, const std::wstring& press) {
    HWND popup = nullptr;
    // The lambda stores the handle it finds, so everything below, including the wait for closing,
    // follows this one popup even if a newer one appears.
    if (!host::WaitFor(timeoutMs, [&] { return (popup = NewestSettled()) != nullptr; }))
        return host::Line("TIMEOUT"), 2;
    IAccessible* object = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(popup, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) return host::Line("NO-OBJECT hr=%s", host::HrText(hr).c_str()), 3;
    host::Line("ROLE=%ld", RoleOf(object, CHILDID_SELF));
    host::Line("NAME=%s", NameOf(object, CHILDID_SELF, &IAccessible::get_accName).c_str());
    host::Line("DESCRIPTION=%s", NameOf(object, CHILDID_SELF, &IAccessible::get_accDescription).c_str());
    LONG count = 0;
    object->get_accChildCount(&count);
    host::Line("CHILDREN=%ld", count);
    // 0 is CHILDID_SELF and never a child's id, so it can stand for no match.
    LONG pressId = 0;
    for (LONG id = 1; id <= count; ++id) {
        const std::string name = NameOf(object, id, &IAccessible::get_accName);
        host::Line("CHILD%ld=%s ROLE=%ld ACTION=%s", id, name.c_str(), RoleOf(object, id),
                   NameOf(object, id, &IAccessible::get_accDefaultAction).c_str());
        // Of several children with the same name the last one is pressed, as the loop doesn't stop
        // at a match.
        if (!press.empty() && name == host::Utf8(press)) pressId = id;
    }
    int code = 0;
    if (!press.empty()) {
        if (!pressId) {
            code = 4;
            host::Line("NO-CHILD-NAMED-SO");
        } else {
            host::Line("PRESSED hr=%s", host::HrText(object->accDoDefaultAction(Child(pressId))).c_str());
            // This wait gets the full timeout again, so a read with a press can take up to twice
            // TIMEOUT. The later calls are made only once the window is really gone; a failed
            // press is printed above and still waits here.
            if (!host::WaitFor(timeoutMs, [&] { return !IsWindow(popup); })) code = 2, host::Line("TIMEOUT");
            else CallAfterClose(object);
        }
    }
    // The reference is held past the popup's end on purpose for CallAfterClose; RELEASED then
    // shows that giving it back returned too.
    object->Release();
    host::Line("RELEASED");
    return code;
}

// Filled in by OnAlert and read by Alert. An out-of-context hook calls back on the thread that set
// it, so plain variables are enough.
HWND g_alerted = nullptr;
bool g_settledAtAlert = false;
LONG g_alertObject = 0;

void CALLBACK OnAlert(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
    // Only the first alert from a tagged window counts; later ones can't overwrite what was
    // recorded.
    if (event != EVENT_SYSTEM_ALERT || g_alerted || !window || !host::IsTagged(window)) return;
    g_alerted = window;
    // Sampled in the callback, since by the time the wait returns the popup may have moved on to
    // another state.
    g_settledAtAlert = host::IsSettled(window);
    g_alertObject = object;
}

bool g_nameChanged = false, g_descriptionChanged = false;

void CALLBACK OnChange(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
    // Changes to other objects of the window, such as its title bar, don't count. The child id is
    // not looked at, so a change to a child of the client object does.
    if (!window || !host::IsTagged(window) || object != OBJID_CLIENT) return;
    if (event == EVENT_OBJECT_NAMECHANGE) g_nameChanged = true;
    if (event == EVENT_OBJECT_DESCRIPTIONCHANGE) g_descriptionChanged = true;
}

int Change(DWORD timeoutMs) {
    // The two event constants are neighbours, so this range covers exactly these two and one hook
    // serves for both.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, OnChange,
                                         0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) return host::Line("NO-HOOK"), 3;
    // Printed only once the hook is in place, so a test that waits for this line can't cause its
    // change too early.
    host::Line("READY");
    const bool seen = host::WaitFor(timeoutMs, [] { return g_nameChanged && g_descriptionChanged; });
    UnhookWinEvent(hook);
    // Both flags are printed even after a timeout, so the output tells which of the two changes
    // was missing.
    host::Line("NAME-CHANGE=%d", g_nameChanged ? 1 : 0);
    host::Line("DESCRIPTION-CHANGE=%d", g_descriptionChanged ? 1 : 0);
    return seen ? 0 : 2;
}

int Alert(DWORD timeoutMs) {
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, OnAlert, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) return host::Line("NO-HOOK"), 3;
    host::Line("READY");
    const bool seen = host::WaitFor(timeoutMs, [] { return g_alerted != nullptr; });
    UnhookWinEvent(hook);
    // Nothing was recorded in this case, so the lines below, which describe the alert, are left
    // out.
    if (!seen) return host::Line("TIMEOUT"), 2;
    host::Line("ALERT-FROM-POPUP=1");
    host::Line("ALERT-OBJECT=%s", g_alertObject == OBJID_CLIENT ? "CLIENT" : "OTHER");
    host::Line("SETTLED-AT-ALERT=%d", g_settledAtAlert ? 1 : 0);
    return 0;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() < 2) {
        host::Line("usage: access_tool read|alert|change TIMEOUT [CHILD]");
        return 64;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    // Seconds become milliseconds, so 5 gives 5000; text that isn't a number gives 0.
    const DWORD timeoutMs = static_cast<DWORD>(std::wcstol(args[1].c_str(), nullptr, 10)) * 1000;
    // An unknown command leaves this at 64, the same code as for missing arguments.
    int code = 64;
    if (args[0] == L"read") code = Read(timeoutMs, args.size() > 2 ? args[2] : std::wstring());
    else if (args[0] == L"alert") code = Alert(timeoutMs);
    else if (args[0] == L"change") code = Change(timeoutMs);
    else host::Line("unknown command");
    CoUninitialize();
    return code;
}
