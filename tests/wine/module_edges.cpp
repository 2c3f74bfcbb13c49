// The module at its edges, as hosts reach them: threads that end with popups
// up, the DLL loaded and unloaded again and again, server locks, and IDispatch
// calls with hostile arguments. One scenario per run, named on the command
// line with the DLL's path; each check prints "ok" or "not ok", and the exit
// code counts the failures.
#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host_support.h"
#include "scenario_host.h"
#include "variant_values.h"
#include "nubelo.h"

namespace {

int g_failures = 0;

void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

// ------------------------------------------------------------ the module

std::wstring g_dllPath;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

template <class Fn>
Fn Export(HMODULE module, const char* name) {
    // Through the generic function type, which every function pointer converts to.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A loaded copy of the DLL, freed at the end of its scope.
class Module {
public:
    Module() : module_(LoadLibraryW(g_dllPath.c_str())) {}
    ~Module() {
        if (module_) FreeLibrary(module_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    explicit operator bool() const { return module_ != nullptr; }
    HRESULT CanUnloadNow() const {
        const auto fn = Export<CanUnloadNowFn>(module_, "DllCanUnloadNow");
        return fn ? fn() : E_FAIL;
    }
    HRESULT Factory(IClassFactory** result) const {
        const auto fn = Export<GetClassObjectFn>(module_, "DllGetClassObject");
        return fn ? fn(CLSID_Display, IID_IClassFactory, reinterpret_cast<void**>(result)) : E_FAIL;
    }
    HRESULT Display(_Display** result) const {
        IClassFactory* factory = nullptr;
        HRESULT hr = Factory(&factory);
        if (FAILED(hr)) return hr;
        hr = factory->CreateInstance(nullptr, IID__Display, reinterpret_cast<void**>(result));
        factory->Release();
        return hr;
    }

private:
    HMODULE module_;
};

bool Loaded() { return GetModuleHandleW(g_dllPath.c_str()) != nullptr; }

// ------------------------------------------------------------ what the process holds

// Bytes in use in every heap of the process.
SIZE_T HeapBytes() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    SIZE_T total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heap);
    }
    return total;
}

DWORD GdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

std::string Kilobytes(long long bytes) { return std::to_string(bytes / 1024) + " KB"; }

// Waits for a thread while dispatching this thread's messages (the popups'
// walks read the titles of this thread's windows too); its exit code.
DWORD Join(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        host::PumpFor(0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

// ------------------------------------------------------------ scenario: threads

// A thread of a host that shows a long-lived modeless popup with large texts
// and ends without ever pumping its messages.
DWORD WINAPI PopupAndEnd(void*) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    _Display* d = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Display, nullptr, CLSCTX_INPROC_SERVER, IID__Display,
                                  reinterpret_cast<void**>(&d));
    if (SUCCEEDED(hr)) {
        const std::wstring text(50000, L'w');
        BSTR big = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        LONG seconds = 600;
        d->put_Header(&big);
        d->put_Body(&big);
        d->put_DisplayTimeSeconds(&seconds);
        hr = d->Popup();
        SysFreeString(big);
        d->Release();
    }
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}

void RunPopupThreads(int count, int* failed) {
    for (int i = 0; i < count; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, PopupAndEnd, nullptr, 0, nullptr);
        if (!thread || Join(thread) != 0) ++*failed;
    }
}

void Threads() {
    const Module held;  // keeps the DLL loaded and reachable for its exports
    Check(bool(held), "the DLL loads");
    if (!held) return;
    int failed = 0;
    RunPopupThreads(3, &failed);  // first uses: the window class, the type library, fonts
    const SIZE_T heapBefore = HeapBytes();
    const DWORD gdiBefore = GdiObjects();
    RunPopupThreads(50, &failed);
    const long long grown = static_cast<long long>(HeapBytes()) - static_cast<long long>(heapBefore);
    Check(failed == 0, "50 threads each show a modeless popup and end without pumping");
    Check(host::OwnTaggedWindows() == 0, "no popup of the ended threads is left");
    Check(held.CanUnloadNow() == S_OK, "DllCanUnloadNow answers S_OK afterwards");
    Check(grown < 256 * 1024, "the heap has not grown (" + Kilobytes(grown) + " after 50 threads)");
    if (gdiBefore == 0) {
        host::Line("# GDI objects are not counted here");
    } else {
        const long gdiGrown = long(GdiObjects()) - long(gdiBefore);
        Check(gdiGrown <= 0, "no GDI object is left behind (" + std::to_string(gdiGrown) + ")");
    }
}

// ------------------------------------------------------------ scenario: unloads

// How many TLS indexes the process could still take.
DWORD FreeTlsIndexes() {
    std::vector<DWORD> taken;
    for (DWORD index = TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = TlsAlloc()) taken.push_back(index);
    for (DWORD index : taken) TlsFree(index);
    return static_cast<DWORD>(taken.size());
}

void ShowAndClosePopup(_Display* d) {
    if (FAILED(d->Popup())) return;
    for (HWND w : host::ThreadVisibleWindows()) PostMessageW(w, WM_CLOSE, 0, 0);
    host::PumpUntilNoWindows(30000);
}

// One life of the DLL: loaded, a Display made, set and read late-bound and
// through its table (and a popup shown and closed, when asked), everything
// released, unloaded.
bool LoadUseUnload(bool withPopup = false) {
    bool used = false;
    {
        const Module module;
        if (!module) return false;
        _Display* d = nullptr;
        if (SUCCEEDED(module.Display(&d))) {
            BSTR header = SysAllocString(L"Loaded again");
            short icon = 3;
            DISPID id = 0;
            LPOLESTR name = const_cast<LPOLESTR>(L"ClosedBy");
            DISPPARAMS none{};
            VARIANT closedBy;
            VariantInit(&closedBy);
            used = SUCCEEDED(d->put_Header(&header)) && SUCCEEDED(d->put_Icon(&icon)) &&
                   SUCCEEDED(d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)) &&
                   SUCCEEDED(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                       &closedBy, nullptr, nullptr));
            VariantClear(&closedBy);
            SysFreeString(header);
            if (withPopup) ShowAndClosePopup(d);
            d->Release();
        }
        used = used && module.CanUnloadNow() == S_OK;
    }
    return used && !Loaded();
}

void Unloads() {
    bool all = LoadUseUnload();  // the first life pays for what the system keeps
    const SIZE_T before = HeapBytes();
    for (int i = 0; i < 100; ++i) all = LoadUseUnload() && all;
    const long long grown = static_cast<long long>(HeapBytes()) - static_cast<long long>(before);
    Check(all, "100 times: loaded, used, answering S_OK to DllCanUnloadNow, and unloaded");
    // A leak of the module's runtime is tens of kilobytes a load.
    Check(grown < 16 * 1024, "the heap is where it was (" + Kilobytes(grown) + " after 100 cycles)");

    // A popup's life uses more of the runtime; the system keeps a few
    // thousand TLS indexes for the whole process, and a load that cannot have
    // one fails.
    all = LoadUseUnload(true);
    const DWORD free = FreeTlsIndexes();
    for (int i = 0; i < 20; ++i) all = LoadUseUnload(true) && all;
    Check(all, "20 times: loaded, a popup shown and closed, and unloaded");
    Check(FreeTlsIndexes() == free, "no TLS index is left behind (" + std::to_string(free) + " free before, " +
                                        std::to_string(FreeTlsIndexes()) + " after)");
}

// ------------------------------------------------------------ scenario: locks

void Locks() {
    const Module module;
    IClassFactory* factory = nullptr;
    Check(module && SUCCEEDED(module.Factory(&factory)), "the class factory is handed out");
    if (!factory) return;
    Check(factory->LockServer(FALSE) == S_OK && factory->LockServer(FALSE) == S_OK,
          "two unlocks without a lock are taken");
    factory->LockServer(TRUE);
    factory->Release();
    Check(module.CanUnloadNow() == S_FALSE, "a lock taken after them still keeps the DLL loaded");
    if (SUCCEEDED(module.Factory(&factory))) {
        factory->LockServer(FALSE);
        factory->Release();
    }
    Check(module.CanUnloadNow() == S_OK, "and its unlock lets it go");
}

// The server locks are counted apart from the objects: unlocks that no lock
// matched cannot take an object's hold on the module away.
void UnmatchedUnlocks() {
    const Module module;
    _Display* display = nullptr;
    Check(module && SUCCEEDED(module.Display(&display)), "a Display object is made");
    if (!display) return;
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(module.Factory(&factory))) {
        for (int i = 0; i < 3; ++i) factory->LockServer(FALSE);
        factory->Release();
    }
    Check(module.CanUnloadNow() == S_FALSE, "three unlocks without a lock leave the DLL loaded while the object lives");
    display->Release();
    Check(module.CanUnloadNow() == S_OK, "the object's release lets it go");
}

// ------------------------------------------------------------ scenario: invoke

// The caller's side of one call: its arguments and what they point to.
struct Arguments {
    std::vector<VARIANT> values;  // rgvarg order: named first, positional last first
    std::vector<DISPID> named;
    bool nullValues = false;      // rgvarg NULL while cArgs counts them
    bool nullNamed = false;       // rgdispidNamedArgs NULL while cNamedArgs counts them
    std::vector<VARIANT> targets;  // what VT_BYREF|VT_VARIANT arguments point to
    BSTR text = nullptr;           // a string the caller owns, if any

    ~Arguments() {
        for (VARIANT& v : targets) VariantClear(&v);
        SysFreeString(text);
    }
    DISPPARAMS Params() {
        return {nullValues ? nullptr : values.data(), nullNamed ? nullptr : named.data(),
                static_cast<UINT>(values.size()), static_cast<UINT>(named.size())};
    }
};

using host::I4;
using host::Value;

void Put(Arguments& a, VARIANT v) {
    a.values.push_back(v);
    a.named.push_back(DISPID_PROPERTYPUT);
}

// A string the caller keeps, passed by value as JScript does.
void PutText(Arguments& a, const wchar_t* text) {
    a.text = SysAllocString(text);
    VARIANT v = Value(VT_BSTR);
    V_BSTR(&v) = a.text;
    Put(a, v);
}

// A reference to a VARIANT, as VBScript passes a variable.
void PutVariable(Arguments& a, VARIANT value) {
    a.targets.reserve(4);
    a.targets.push_back(value);
    VARIANT v = Value(VT_BYREF | VT_VARIANT);
    V_VARIANTREF(&v) = &a.targets.back();
    Put(a, v);
}

// A reference to a VARIANT that is NULL.
void PutNullVariantReference(Arguments& a) {
    VARIANT v = Value(VT_BYREF | VT_VARIANT);
    V_VARIANTREF(&v) = nullptr;
    Put(a, v);
}

// A DECIMAL whose scale no number has (at most 28 is).
void PutDecimalOfScale255(Arguments& a, ULONG digits) {
    VARIANT v = Value(VT_DECIMAL);
    V_DECIMAL(&v).scale = 255;
    V_DECIMAL(&v).Lo32 = digits;
    V_VT(&v) = VT_DECIMAL;  // the DECIMAL's first field shares the type's place
    Put(a, v);
}

// What a case looks at afterwards, beyond the HRESULT.
enum class Observe {
    Nothing,
    Untimed,    // the next popup is untimed: ClosedBy reads OKCLICK once it is up
    Width480,   // the next popup is 480 pixels wide (7200 twips, the width set before)
    Width400,   // the next popup is 400 pixels wide (6000 twips, the width put)
    NoPopup,    // no popup was shown by the call
};

struct InvokeCase {
    const char* name;
    const wchar_t* member;  // nullptr: an unknown member
    WORD flags;
    std::function<void(Arguments&)> arguments;
    HRESULT expected;
    int argumentError;  // -1: not looked at
    Observe observe;
};

const LONG kNoArgumentError = 0x7FFF;

void CloseThreadPopups() {
    for (HWND w : host::ThreadVisibleWindows()) PostMessageW(w, WM_CLOSE, 0, 0);
    host::PumpUntilNoWindows(30000);
}

// Shows a modeless popup of the request as it stands and looks at it.
bool ObservedAsExpected(_Display* d, Observe observe) {
    if (observe == Observe::Nothing || observe == Observe::NoPopup) return true;
    if (FAILED(d->Popup())) return false;
    bool seen = false;
    if (observe == Observe::Untimed) seen = host::ClosedByText(d) == L"OKCLICK";
    if (observe == Observe::Width480 || observe == Observe::Width400) {
        const std::vector<HWND> shown = host::ThreadVisibleWindows();
        RECT r{};
        if (!shown.empty()) GetWindowRect(shown.back(), &r);
        seen = r.right - r.left == (observe == Observe::Width480 ? 480 : 400);
    }
    CloseThreadPopups();
    return seen;
}

// The request every case starts from: untimed, modeless, 7200 twips wide.
void ResetRequest(_Display* d) {
    LONG seconds = 0, width = 7200;
    VARIANT_BOOL modal = VARIANT_FALSE;
    d->put_DisplayTimeSeconds(&seconds);
    d->put_PopupWidth(&width);
    d->put_ModalForm(&modal);
}

DISPID IdOf(_Display* d, const wchar_t* member) {
    if (!member) return 4242;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// The caller's VARIANTs, byte for byte, and what their references point to.
std::vector<unsigned char> Snapshot(const Arguments& a) {
    std::vector<unsigned char> bytes;
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    add(a.values.data(), a.values.size() * sizeof(VARIANT));
    add(a.targets.data(), a.targets.size() * sizeof(VARIANT));
    if (a.text) add(a.text, SysStringByteLen(a.text));
    return bytes;
}

// A string that was freed goes back to the allocator's cache, and the next
// one of its size gets the same memory.
bool StillOwned(BSTR text) {
    if (!text) return true;
    BSTR probe = SysAllocStringLen(nullptr, SysStringLen(text));
    const bool owned = probe != text;
    SysFreeString(probe);
    return owned;
}

void RunInvokeCase(_Display* d, const InvokeCase& c) {
    ResetRequest(d);
    Arguments a;
    c.arguments(a);
    DISPPARAMS params = a.Params();
    const std::vector<unsigned char> before = Snapshot(a);
    const size_t popupsBefore = host::ThreadVisibleWindows().size();
    UINT argumentError = kNoArgumentError;
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = d->Invoke(IdOf(d, c.member), IID_NULL, LOCALE_USER_DEFAULT, c.flags, &params,
                                 &result, nullptr, &argumentError);
    VariantClear(&result);
    const std::string name = c.name;
    Check(hr == c.expected, name + ": " + host::HrText(hr) + ", expected " + host::HrText(c.expected));
    if (c.argumentError >= 0)
        Check(argumentError == UINT(c.argumentError), name + ": puArgErr names the argument");
    Check(Snapshot(a) == before && StillOwned(a.text), name + ": the caller's arguments are untouched");
    if (c.observe == Observe::NoPopup)
        Check(host::ThreadVisibleWindows().size() == popupsBefore, name + ": no popup is shown");
    else if (c.observe != Observe::Nothing)
        Check(ObservedAsExpected(d, c.observe),
              name + (SUCCEEDED(c.expected) ? ": the value is taken" : ": the request is as it was"));
    CloseThreadPopups();
}

const InvokeCase kInvokeCases[] = {
    {"a NULL reference to a VARIANT", L"PopupWidth", DISPATCH_PROPERTYPUT,
     PutNullVariantReference,
     DISP_E_TYPEMISMATCH, 0, Observe::Width480},
    {"a NULL reference to a VARIANT for an unknown member", nullptr, DISPATCH_PROPERTYPUT,
     PutNullVariantReference,
     DISP_E_MEMBERNOTFOUND, -1, Observe::Nothing},
    {"a NULL reference to a long", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         VARIANT v = Value(VT_BYREF | VT_I4);
         V_BYREF(&v) = nullptr;
         Put(a, v);
     },
     DISP_E_TYPEMISMATCH, 0, Observe::Width480},
    {"rgvarg NULL with one argument counted", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         Put(a, I4(6000));
         a.nullValues = true;
     },
     E_INVALIDARG, -1, Observe::Width480},
    {"rgdispidNamedArgs NULL with one named argument counted", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         Put(a, I4(6000));
         a.nullNamed = true;
     },
     E_INVALIDARG, -1, Observe::Width480},
    {"a put whose argument is named for no parameter", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         a.values.push_back(I4(6000));
         a.named.push_back(7);
     },
     DISP_E_PARAMNOTFOUND, 0, Observe::Width480},
    {"a put without its value", L"PopupWidth", DISPATCH_PROPERTYPUT, [](Arguments&) {},
     DISP_E_BADPARAMCOUNT, -1, Observe::Width480},
    {"a put whose value is marked as left out", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         VARIANT v = Value(VT_ERROR);
         V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
         Put(a, v);
     },
     DISP_E_BADPARAMCOUNT, -1, Observe::Width480},
    {"a put with an extra argument", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         Put(a, I4(6000));
         a.values.push_back(I4(1));
     },
     DISP_E_BADPARAMCOUNT, -1, Observe::Width480},
    {"Popup with two arguments (d.Popup 1, 2)", L"Popup", DISPATCH_METHOD,
     [](Arguments& a) {
         a.values.push_back(I4(2));
         a.values.push_back(I4(1));
     },
     DISP_E_BADPARAMCOUNT, -1, Observe::NoPopup},
    {"ModalForm set to the string \"3\"", L"ModalForm", DISPATCH_PROPERTYPUT,
     [](Arguments& a) { PutText(a, L"3"); }, S_OK, -1, Observe::Nothing},
    {"Header set to a DECIMAL with scale 255", L"Header", DISPATCH_PROPERTYPUT,
     [](Arguments& a) { PutDecimalOfScale255(a, 12345); },
     DISP_E_TYPEMISMATCH, 0, Observe::Nothing},
    {"PopupWidth set to a DECIMAL with scale 255", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) { PutDecimalOfScale255(a, 6000); },
     DISP_E_TYPEMISMATCH, 0, Observe::Width480},
    {"DisplayTimeSeconds set to a NaN date", L"DisplayTimeSeconds", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         VARIANT v = Value(VT_DATE);
         V_DATE(&v) = std::nan("");
         Put(a, v);
     },
     DISP_E_TYPEMISMATCH, 0, Observe::Untimed},
    {"Icon set to a word", L"Icon", DISPATCH_PROPERTYPUT, [](Arguments& a) { PutText(a, L"three"); },
     DISP_E_TYPEMISMATCH, 0, Observe::Nothing},
    {"Icon set beyond 16 bits", L"Icon", DISPATCH_PROPERTYPUT, [](Arguments& a) { Put(a, I4(100000)); },
     DISP_E_OVERFLOW, 0, Observe::Nothing},
    {"DisplayTimeSeconds set to a word, by reference", L"DisplayTimeSeconds", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         VARIANT text = Value(VT_BSTR);
         V_BSTR(&text) = SysAllocString(L"soon");
         PutVariable(a, text);
     },
     DISP_E_TYPEMISMATCH, 0, Observe::Untimed},
    // What script engines pass, which keeps working.
    {"PopupWidth set to the string \"6000\" (JScript)", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) { PutText(a, L"6000"); }, S_OK, -1, Observe::Width400},
    {"PopupWidth set from a variable (VBScript)", L"PopupWidth", DISPATCH_PROPERTYPUT,
     [](Arguments& a) { PutVariable(a, I4(6000)); }, S_OK, -1, Observe::Width400},
    {"Header set from a string variable (VBScript)", L"Header", DISPATCH_PROPERTYPUT,
     [](Arguments& a) {
         VARIANT text = Value(VT_BSTR);
         V_BSTR(&text) = SysAllocString(L"From a variable");
         PutVariable(a, text);
     },
     S_OK, -1, Observe::Nothing},
    {"ClosedBy read as method or property (VBScript)", L"ClosedBy", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
     [](Arguments&) {}, S_OK, -1, Observe::Nothing},
};

void Invoke() {
    const Module module;
    _Display* d = nullptr;
    Check(module && SUCCEEDED(module.Display(&d)), "a Display is made");
    if (!d) return;
    for (const InvokeCase& c : kInvokeCases) RunInvokeCase(d, c);
    // A result nobody asked for still lands somewhere.
    DISPPARAMS none{};
    Check(d->Invoke(IdOf(d, L"ClosedBy"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, nullptr,
                    nullptr, nullptr) == S_OK,
          "ClosedBy read late-bound with no place for its result succeeds");
    // A successful timed put still takes effect through the checks.
    Arguments a;
    Put(a, I4(5));
    DISPPARAMS params = a.Params();
    const HRESULT hr = d->Invoke(IdOf(d, L"DisplayTimeSeconds"), IID_NULL, LOCALE_USER_DEFAULT,
                                 DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    Check(hr == S_OK && SUCCEEDED(d->Popup()) && host::ClosedByText(d).empty(),
          "a put that passes the checks takes effect: the next popup is timed");
    CloseThreadPopups();
    d->Release();
}

// ------------------------------------------------------------ the table

const host::Scenario kScenarios[] = {
    {"threads", Threads},
    {"unloads", Unloads},
    {"locks", Locks},
    {"unmatched_unlocks", UnmatchedUnlocks},
    {"invoke", Invoke},
};

}  // namespace

int main() { return host::RunScenario("module_edges", kScenarios, &g_dllPath, [] { return g_failures; }); }
