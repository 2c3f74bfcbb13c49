// Late-bound calls on every IDispatch the DLL hands out (Nubelo.Display,
// Nubelo.Notification and a popup's accessible object), as careless and as
// script hosts make them:
//   names     GetIDsOfNames with NULL arrays, NULL names, unknown names
//   results   what a failed Invoke leaves in the caller's result and EXCEPINFO
//   messages  Nubelo.Notification's descriptions of arguments it cannot take
// The DLL is loaded by its path, so the 32-bit build runs the same cases.
// One scenario per run; each check prints "ok" or "not ok", and the exit code
// counts the failures.
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>
#include <olectl.h>

#include <functional>
#include <string>
#include <vector>

#include "accessible_support.h"
#include "host_support.h"
#include "scenario_host.h"
#include "variant_values.h"
#include "nubelo.h"
#include "nubelo_notification.h"

namespace {

// Loads the DLL, makes objects through its class factories and calls them through IDispatch,
// checking return codes, outputs and error texts. In the results and messages scenarios a table
// entry describes a call, Run builds its arguments, fills the outputs with marks and invokes it,
// and the scenario compares the Outcome and frees it with Clear. The names scenario runs its own
// table of lookups against three kinds of object. The scenarios share g_dllPath, which main passes
// by address to the host, and g_failures, which Check raises and main's callback reports.
int g_failures = 0;

// A failed check is counted but does not stop the scenario, so a caller must return or skip by
// itself when the next step needs what was checked.
void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

// Empty until it is filled through the pointer main passes; the scenarios load the DLL from it.
std::wstring g_dllPath;

// An object of one of the DLL's classes, made through its class factory.
IDispatch* Make(HMODULE module, REFCLSID clsid) {
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // Calling the export directly needs no registration of the classes. The cast goes through void
    // (*)() because GCC warns about a direct cast between unlike function types but accepts that
    // one as a go-between.
    const auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!getClassObject ||
        FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IDispatch* object = nullptr;
    // The return code is dropped: object starts as null and the callers test the pointer. A
    // pointer that is not null carries a reference the caller must release.
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    factory->Release();
    return object;
}

// A failed lookup is not reported here; the caller gets whatever id holds, which starts as
// DISPID_UNKNOWN.
DISPID IdOf(IDispatch* object, const wchar_t* member) {
    DISPID id = DISPID_UNKNOWN;
    // GetIDsOfNames is declared with names that are not const although it only reads them, hence
    // the cast.
    LPOLESTR name = const_cast<LPOLESTR>(member);
    object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// PostMessageW only queues WM_CLOSE, so the pumping that follows is what lets the windows handle
// it and go before the caller releases its objects.
void CloseThreadPopups() {
    for (HWND w : host::ThreadVisibleWindows()) PostMessageW(w, WM_CLOSE, 0, 0);
    host::PumpUntilNoWindows(30000);
}

// ------------------------------------------------------------ scenario: names

struct NamesCase {
    const char* name;
    // Each flag passes NULL in place of that array, while the count still comes from the size of
    // names.
    bool nullNames, nullIds;
    std::vector<const wchar_t*> names;  // nullptr entries stay NULL
    HRESULT expected;
    bool unknownIds;  // every id reads DISPID_UNKNOWN afterwards
};

// The count alone separates the refused NULL arrays from the accepted ones: with two names
// counted, both arrays NULL must give E_INVALIDARG, with none counted S_OK. Set unknownIds only
// for a case that passes an ids array and has at least one name, since the check reads ids[0].
const NamesCase kNamesCases[] = {
    {"a NULL names array with a count of 1", true, false, {L"Header"}, E_INVALIDARG, false},
    {"a NULL ids array with a count of 1", false, true, {L"Header"}, E_INVALIDARG, false},
    {"both arrays NULL with a count of 2", true, true, {L"Header", L"value"}, E_INVALIDARG, false},
    {"a NULL name in the array", false, false, {nullptr}, E_INVALIDARG, true},
    {"a name that does not exist", false, false, {L"NoSuchMember"}, DISP_E_UNKNOWNNAME, true},
    {"both arrays NULL with a count of 0", true, true, {}, S_OK, false},
};

// Runs the whole table against one object; who starts each check's text, so that the same case can
// be told apart between objects.
void RunNamesCases(const char* who, IDispatch* object) {
    for (const NamesCase& c : kNamesCases) {
        std::vector<LPOLESTR> names;
        for (const wchar_t* n : c.names) names.push_back(const_cast<LPOLESTR>(n));
        // 77 differs from DISPID_UNKNOWN, which is -1, so the check on ids[0] passes only if the
        // call itself wrote the id.
        std::vector<DISPID> ids(names.size(), 77);
        const HRESULT hr =
            object->GetIDsOfNames(IID_NULL, c.nullNames ? nullptr : names.data(), UINT(names.size()),
                                  LOCALE_USER_DEFAULT, c.nullIds ? nullptr : ids.data());
        const std::string name = std::string(who) + ": " + c.name;
        Check(hr == c.expected, name + " gives " + host::HrText(hr) + ", expected " + host::HrText(c.expected));
        if (c.unknownIds) Check(!ids.empty() && ids[0] == DISPID_UNKNOWN, name + ": its id reads DISPID_UNKNOWN");
    }
    // Header is a real member of Display and Notification, so for those two the interface id is
    // the only thing left to refuse.
    LPOLESTR header = const_cast<LPOLESTR>(L"Header");
    DISPID id = 0;
    Check(object->GetIDsOfNames(IID_IDispatch, &header, 1, LOCALE_USER_DEFAULT, &id) == DISP_E_UNKNOWNINTERFACE,
          std::string(who) + ": an interface other than IID_NULL gives DISP_E_UNKNOWNINTERFACE");
}

void Names() {
    const HMODULE module = LoadLibraryW(g_dllPath.c_str());
    IDispatch* display = module ? Make(module, CLSID_Display) : nullptr;
    IDispatch* notification = module ? Make(module, CLSID_Notification) : nullptr;
    Check(display && notification, "a Display and a Notification are made");
    // Everything below needs both objects, and the check above has already counted the failure.
    if (!display || !notification) return;
    RunNamesCases("Display", display);
    RunNamesCases("Notification", notification);
    // Run after the bad lookups, to show that they did no harm. The same name has a different id
    // in each class, so an id must not be carried from one to the other.
    Check(IdOf(display, L"Header") == 2 && IdOf(notification, L"Header") == 3,
          "known names still give their ids");

    // The accessible object of a Display's popup, in the popup's own thread.
    _Display* d = nullptr;
    IAccessible* accessible = nullptr;
    // Popup must return with its window still up, or the list of windows below has nothing to
    // find.
    if (SUCCEEDED(display->QueryInterface(IID__Display, reinterpret_cast<void**>(&d))) && SUCCEEDED(d->Popup())) {
        const std::vector<HWND> shown = host::ThreadVisibleWindows();
        // back() needs at least one window. Without one, accessible stays null and the next check
        // fails.
        if (!shown.empty())
            AccessibleObjectFromWindow(shown.back(), static_cast<DWORD>(OBJID_CLIENT), host::kIidAccessible,
                                       reinterpret_cast<void**>(&accessible));
    }
    Check(accessible != nullptr, "a popup hands out its accessible object");
    if (accessible) {
        RunNamesCases("the accessible object", accessible);
        LPOLESTR accName = const_cast<LPOLESTR>(L"accName");
        // Starts at 0, so that DISPID_UNKNOWN can only have come from the call.
        DISPID id = 0;
        Check(accessible->GetIDsOfNames(IID_NULL, &accName, 1, LOCALE_USER_DEFAULT, &id) == DISP_E_UNKNOWNNAME &&
                  id == DISPID_UNKNOWN,
              "the accessible object knows no member by name: it is read through its table");
        accessible->Release();
    }
    CloseThreadPopups();
    // d is a second reference, gained from QueryInterface on display, so both are released.
    if (d) d->Release();
    display->Release();
    notification->Release();
}

// ------------------------------------------------------------ scenario: results

using host::I4;
using host::R8;
using host::Value;

// A caller's arguments (rgvarg order: last first) and the strings it owns.
struct Arguments {
    std::vector<VARIANT> values;
    // Marks a property put, for which Params adds the named argument.
    bool put = false;
    // Makes Params pass a NULL rgvarg while cArgs still counts the values.
    bool nullValues = false;
    std::vector<BSTR> texts;
    // A member, not a local of Params, because the DISPPARAMS points to it after Params has
    // returned.
    DISPID named = DISPID_PROPERTYPUT;

    // The variants in values only borrow these strings. They are not cleared as well, since that
    // would free each string twice.
    ~Arguments() {
        for (BSTR t : texts) SysFreeString(t);
    }
    // Inserting at the front turns the written order into rgvarg order: Add(I4(1)) and then
    // Add(I4(2)) leaves {2, 1}, with the last argument at index 0.
    void Add(VARIANT v) { values.insert(values.begin(), v); }
    void AddText(const wchar_t* text) {
        texts.push_back(SysAllocString(text));
        VARIANT v = Value(VT_BSTR);
        V_BSTR(&v) = texts.back();
        Add(v);
    }
    // The returned structure points into this object, so take it after the last Add and keep the
    // object alive until Invoke returns. A put of one value gives cArgs 1 and cNamedArgs 1: the
    // new value is itself the argument named DISPID_PROPERTYPUT.
    DISPPARAMS Params() {
        return {nullValues ? nullptr : values.data(), put ? &named : nullptr, UINT(values.size()),
                put ? 1u : 0u};
    }
};

// A call as a case makes it: the member, its kind, its arguments, and what
// the object needs first.
struct Call {
    const wchar_t* member;  // nullptr: a member that does not exist
    // Handed to Invoke unchanged; the DISPATCH_PROPERTYPUT bit also makes Run name the value.
    WORD flags;
    // This and before may be left empty; Run tests each one before calling it.
    std::function<void(Arguments&)> arguments;
    std::function<void(IDispatch*)> before;
};

// What the caller holds before the call: a result and an EXCEPINFO that a
// failed call may not touch (the EXCEPINFO unless it returns DISP_E_EXCEPTION).
constexpr LONG kStaleResult = 0x5EED;
constexpr SCODE kStaleScode = 0x12345678;

struct Outcome {
    HRESULT hr = E_FAIL;
    VARIANT result{};
    EXCEPINFO exception{};
    // A start value other than 0, so that reading 0 afterwards shows the call wrote the argument's
    // index.
    UINT argumentError = 0x7FFF;
};

// Prepares the object first, then builds the arguments and invokes. The arguments are freed on
// return, but the result and the EXCEPINFO strings pass to the caller, who must call Clear on the
// Outcome.
Outcome Run(IDispatch* object, const Call& call, bool withExcepInfo) {
    if (call.before) call.before(object);
    Arguments a;
    if (call.arguments) call.arguments(a);
    a.put = (call.flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS params = a.Params();
    Outcome o;
    // The outputs get recognisable contents before the call. A result that reads VT_EMPTY
    // afterwards was therefore reset by Invoke, and marks still present in the EXCEPINFO show that
    // it was left alone.
    o.result = I4(kStaleResult);
    o.exception.scode = kStaleScode;
    o.exception.wCode = 77;
    // A case without a member name uses 4242, an id that both classes are expected to refuse with
    // DISP_E_MEMBERNOTFOUND.
    const DISPID id = call.member ? IdOf(object, call.member) : 4242;
    o.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, call.flags, &params, &o.result,
                          withExcepInfo ? &o.exception : nullptr, &o.argumentError);
    return o;
}

// Strings the call did not set are still null, which SysFreeString accepts. Resetting the
// EXCEPINFO drops the freed pointers, so a second Clear does not free them again.
void Clear(Outcome& o) {
    VariantClear(&o.result);
    SysFreeString(o.exception.bstrSource);
    SysFreeString(o.exception.bstrDescription);
    SysFreeString(o.exception.bstrHelpFile);
    o.exception = EXCEPINFO{};
}

// True while both marks written by Run are in place and no string has been added.
bool Untouched(const EXCEPINFO& e) {
    return e.scode == kStaleScode && e.wCode == 77 && !e.bstrSource && !e.bstrDescription && !e.bstrHelpFile;
}

struct ResultCase {
    const char* name;
    bool notification;  // else Display
    Call call;
    // When false, Invoke gets a NULL EXCEPINFO, and the EXCEPINFO checks are skipped.
    bool withExcepInfo;
    HRESULT expected;
    SCODE scode;  // for DISP_E_EXCEPTION: the EXCEPINFO's
};

// Adds the buttons through the typed interface, so that preparing a case does not rest on the
// Invoke path it tests. If the interface is refused nothing is added, and a case that counts on
// full buttons then fails its own check.
void AddButtons(IDispatch* object, int count) {
    INotification* n = nullptr;
    if (FAILED(object->QueryInterface(IID_INotification, reinterpret_cast<void**>(&n)))) return;
    for (int i = 0; i < count; ++i) {
        BSTR caption = SysAllocString(L"Button");
        LONG index = 0;
        n->AddButton(caption, &index);
        SysFreeString(caption);
    }
    n->Release();
}

const ResultCase kResultCases[] = {
    {"AddButton with an empty caption", true,
     {L"AddButton", DISPATCH_METHOD, [](Arguments& a) { a.AddText(L""); }, nullptr}, true, DISP_E_EXCEPTION,
     E_INVALIDARG},
    {"AddButton a fourth time", true,
     {L"AddButton", DISPATCH_METHOD, [](Arguments& a) { a.AddText(L"Fourth"); },
      [](IDispatch* o) { AddButtons(o, 3); }},
     true, DISP_E_EXCEPTION, E_INVALIDARG},
    // Told without an EXCEPINFO: the member's own failure.
    {"AddButton with an empty caption and no EXCEPINFO", true,
     {L"AddButton", DISPATCH_METHOD, [](Arguments& a) { a.AddText(L""); }, nullptr}, false, E_INVALIDARG, 0},
    {"Wait with two arguments", true,
     {L"Wait", DISPATCH_METHOD,
      [](Arguments& a) {
          // Two arguments where Wait takes one. The wrong count is reported as a plain return
          // code, not through DISP_E_EXCEPTION, even though an EXCEPINFO is passed.
          a.Add(I4(1));
          a.Add(I4(2));
      },
      nullptr},
     true, DISP_E_BADPARAMCOUNT, 0},
    {"a member that does not exist, on a Notification", true,
     {nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, nullptr}, true, DISP_E_MEMBERNOTFOUND, 0},
    {"rgvarg NULL with an argument counted", true,
     {L"Wait", DISPATCH_METHOD,
      [](Arguments& a) {
          // Leaves cArgs at 1 with rgvarg NULL, so an Invoke that trusted the count would read
          // through a null pointer.
          a.Add(I4(1));
          a.nullValues = true;
      },
      nullptr},
     true, E_INVALIDARG, 0},
    {"PopupWidth set to a word, on a Display", false,
     {L"PopupWidth", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"wide"); }, nullptr}, true,
     DISP_E_TYPEMISMATCH, 0},
    {"Icon set beyond 16 bits, on a Display", false,
     {L"Icon", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(I4(100000)); }, nullptr}, true, DISP_E_OVERFLOW,
     0},
    {"Popup with an argument", false,
     {L"Popup", DISPATCH_METHOD, [](Arguments& a) { a.Add(I4(1)); }, nullptr}, true, DISP_E_BADPARAMCOUNT, 0},
    {"a member that does not exist, on a Display", false,
     {nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, nullptr}, true, DISP_E_MEMBERNOTFOUND, 0},
};

void Results() {
    const HMODULE module = LoadLibraryW(g_dllPath.c_str());
    Check(module != nullptr, "the DLL loads");
    if (!module) return;
    for (const ResultCase& c : kResultCases) {
        // A new object for each case, so that buttons added by one case do not count towards the
        // limit in the next.
        IDispatch* object = Make(module, c.notification ? CLSID_Notification : CLSID_Display);
        if (!object) {
            Check(false, std::string(c.name) + ": the object is made");
            continue;
        }
        Outcome o = Run(object, c.call, c.withExcepInfo);
        const std::string name = c.name;
        Check(o.hr == c.expected, name + ": " + host::HrText(o.hr) + ", expected " + host::HrText(c.expected));
        Check(V_VT(&o.result) == VT_EMPTY, name + ": the result is left VT_EMPTY (vt " +
                                               std::to_string(V_VT(&o.result)) + ")");
        // Three outcomes are told apart: DISP_E_EXCEPTION must fill the EXCEPINFO, another code
        // must leave it as it was, and without an EXCEPINFO there is nothing to compare.
        if (c.withExcepInfo && o.hr == DISP_E_EXCEPTION)
            Check(o.exception.scode == c.scode && o.exception.bstrDescription,
                  name + ": the EXCEPINFO carries " + host::HrText(c.scode) + " and a description");
        else if (c.withExcepInfo)
            Check(Untouched(o.exception), name + ": the EXCEPINFO is left as it was");
        // Done after the last check on o, since it frees the description and empties the result.
        Clear(o);
        object->Release();
    }
    // The counterpart: a call that succeeds writes its result.
    IDispatch* object = Make(module, CLSID_Notification);
    // Check returns void, so this both records the failure and leaves the function.
    if (!object) return Check(false, "a Notification is made");
    Outcome o = Run(object, {L"AddButton", DISPATCH_METHOD, [](Arguments& a) { a.AddText(L"First"); }, nullptr},
                    true);
    // Button indexes start at 1 on a new Notification. The result must have changed from the
    // marked VT_I4 value to 1, while the EXCEPINFO keeps its marks.
    Check(o.hr == S_OK && V_VT(&o.result) == VT_I4 && V_I4(&o.result) == 1 && Untouched(o.exception),
          "a successful AddButton writes its index, 1, and leaves the EXCEPINFO alone");
    Clear(o);
    object->Release();
}

// ------------------------------------------------------------ scenario: messages

// What scripts number 13 and 6.
constexpr SCODE kTypeMismatch = MAKE_SCODE(SEVERITY_ERROR, FACILITY_CONTROL, 13);
// MAKE_SCODE packs severity 1, facility 10 and the code, which gives 0x800A0006 here and
// 0x800A000D for the type mismatch.
constexpr SCODE kOverflow = MAKE_SCODE(SEVERITY_ERROR, FACILITY_CONTROL, 6);

struct MessageCase {
    const wchar_t* member;
    WORD flags;
    std::function<void(Arguments&)> argument;
    // Expected in the EXCEPINFO; Invoke's own return value is DISP_E_EXCEPTION for the whole
    // table.
    SCODE scode;
    // Compared in full, so a change of wording in the DLL has to be repeated here.
    const wchar_t* description;
};

// A value of the wrong kind, such as a word for a number, expects kTypeMismatch; a number too big
// for the member's type expects kOverflow. 1e12 and -1e10 lie outside a 32-bit LONG, and 100000 is
// above the 16-bit limit of 32767. A number that fits the type but lies outside the useful range
// is no error: the descriptions say it is clamped, raised or treated as a default.
const MessageCase kMessageCases[] = {
    {L"Progress", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"abc"); }, kTypeMismatch,
     L"Progress takes a whole number; values outside -1 to 100 are clamped"},
    {L"Progress", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(R8(1e12)); }, kOverflow,
     L"Progress takes a whole number; values outside -1 to 100 are clamped"},
    {L"Icon", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(I4(100000)); }, kOverflow,
     L"Icon takes a whole number from -32768 to 32767; 1 to 9 pick a picture, 99 drops the icon column, "
     L"other values show the default icon"},
    {L"TransparencyLevel", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"half"); }, kTypeMismatch,
     L"TransparencyLevel takes a whole number from -32768 to 32767; values outside 0 to 100 are clamped"},
    {L"DisplayTimeSeconds", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"soon"); }, kTypeMismatch,
     L"DisplayTimeSeconds takes a whole number of seconds; 0 or less means no time limit"},
    {L"PopupWidth", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(R8(-1e10)); }, kOverflow,
     L"PopupWidth takes a whole number of twips; values below 5160 are raised to 5160"},
    {L"PopupHeight", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"tall"); }, kTypeMismatch,
     L"PopupHeight takes a whole number of twips; values below 1230 are raised to 1230"},
    {L"PauseOnHover", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"maybe"); }, kTypeMismatch,
     L"PauseOnHover takes True or False"},
    {L"WaitForRoom", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"maybe"); }, kTypeMismatch,
     L"WaitForRoom takes True or False"},
    {L"Priority", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"high"); }, kTypeMismatch,
     L"Priority takes a whole number: 0 normal, 1 high; other values act as 0"},
    {L"Theme", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"dark"); }, kTypeMismatch,
     L"Theme takes a whole number: 0 classic, 1 system; other values act as 0"},
    {L"Header", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(Value(VT_DISPATCH)); }, kTypeMismatch,
     L"Header takes text"},
    {L"Body", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(Value(VT_UNKNOWN)); }, kTypeMismatch,
     L"Body takes text"},
    {L"IconFile", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(Value(VT_DISPATCH)); }, kTypeMismatch,
     L"IconFile takes text: the path of an .ico file"},
    {L"Sound", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.Add(Value(VT_DISPATCH)); }, kTypeMismatch,
     L"Sound takes text: a system sound's name or a .wav file's path, or \"\" for none"},
    {L"AddButton", DISPATCH_METHOD, [](Arguments& a) { a.Add(Value(VT_DISPATCH)); }, kTypeMismatch,
     L"AddButton takes the button's caption as text"},
    {L"Wait", DISPATCH_METHOD, [](Arguments& a) { a.AddText(L"a while"); }, kTypeMismatch,
     L"Wait takes a whole number of milliseconds; a negative one waits without limit"},
};

// Reads a null BSTR as empty text, so a missing description fails its comparison instead of being
// dereferenced.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

void Messages() {
    const HMODULE module = LoadLibraryW(g_dllPath.c_str());
    IDispatch* object = module ? Make(module, CLSID_Notification) : nullptr;
    Check(object != nullptr, "a Notification is made");
    if (!object) return;
    for (const MessageCase& c : kMessageCases) {
        // One object serves the whole table, which lets the end of the scenario check that the bad
        // puts changed nothing in Progress.
        Outcome o = Run(object, {c.member, c.flags, c.argument, nullptr}, true);
        const std::string name = host::Utf8(c.member) + " given a bad value (" + host::HrText(c.scode) + ")";
        Check(o.hr == DISP_E_EXCEPTION && o.exception.scode == c.scode,
              name + ": DISP_E_EXCEPTION with scode " + host::HrText(o.exception.scode));
        Check(Text(o.exception.bstrDescription) == c.description,
              name + ": the description reads \"" + host::Utf8(Text(o.exception.bstrDescription)) + "\"");
        // The only argument has index 0, and argumentError started at 0x7FFF, so 0 shows that
        // Invoke reported it.
        Check(Text(o.exception.bstrSource) == L"Nubelo.Notification" && o.argumentError == 0 &&
                  V_VT(&o.result) == VT_EMPTY,
              name + ": from Nubelo.Notification, puArgErr 0, no result");
        Clear(o);
    }
    // Without an EXCEPINFO the failure is the conversion's own, and the text
    // is in the thread's error object.
    Outcome o = Run(object, {L"Progress", DISPATCH_PROPERTYPUT, [](Arguments& a) { a.AddText(L"abc"); }, nullptr},
                    false);
    // The error object belongs to the thread and a later COM call may replace it, so its text is
    // read right after the Invoke.
    Check(o.hr == DISP_E_TYPEMISMATCH && o.argumentError == 0 &&
              host::ErrorInfoText() == L"Progress takes a whole number; values outside -1 to 100 are clamped",
          "without an EXCEPINFO: DISP_E_TYPEMISMATCH, puArgErr 0, and the text in the error object");
    Clear(o);
    // The settings stay as they were, and the two that act as a default read
    // back as it.
    INotification* n = nullptr;
    object->QueryInterface(IID_INotification, reinterpret_cast<void**>(&n));
    // 5 is none of the values expected below, so a getter that writes nothing, or a missing
    // interface, fails the checks.
    LONG progress = 5, priority = 5, theme = 5;
    if (n) {
        n->put_Priority(7);
        n->put_Theme(-3);
        n->get_Progress(&progress);
        n->get_Priority(&priority);
        n->get_Theme(&theme);
        n->Release();
    }
    Check(progress == -1, "Progress is still -1 after the bad puts");
    Check(priority == 0 && theme == 0, "Priority 7 and Theme -3 read back 0, the value they act as");
    object->Release();
}

// ------------------------------------------------------------ the table

const host::Scenario kScenarios[] = {
    {"names", Names},
    {"results", Results},
    {"messages", Messages},
};

}  // namespace

// The callback reads g_failures when the host calls it; passing the value here would hand over the
// 0 it holds before the scenario has run.
int main() { return host::RunScenario("dispatch_calls", kScenarios, &g_dllPath, [] { return g_failures; }); }
