// A seeded run of hostile late-bound calls on each class, with the DLL
// loaded by its path: a random member (the type information's own DISPIDs,
// and ones that name nothing), random flags, random argument counts and
// types, by value and by reference, NULL arrays and pointers. After every
// call: the process is alive, the call returned within its time, the
// caller's arguments (and all they point to) are as they were, and a failed
// call left its result VT_EMPTY and the exception record untouched unless
// it reported DISP_E_EXCEPTION.
//
//   invoke_fuzz DLL [SEED [CALLS]]   CALLS per class (default 2000); SEED
//                                    default NUBELO_FUZZ_SEED, else 15
//
// The same seed and count make the same calls. A crash or a hang prints the
// call it happened in before the process ends. The last line starts with
// "fuzz " and gives the seed and the counts; the exit code counts failures.
#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host_support.h"
#include "nubelo.h"
#include "nubelo_notification.h"

namespace {

int g_failures = 0;
uint64_t g_seed = 15;

// The call under way, for the crash filter and the watchdog.
char g_current[2048] = "(before the first call)";
volatile LONG g_callStartedMs = 0;  // 0: no call under way
const LONG kCallLimitMs = 20000;

void Fail(const std::string& what) {
    host::Line("not ok - %s: %s", g_current, what.c_str());
    ++g_failures;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* e) {
    host::Line("not ok - CRASH 0x%08lX in %s (seed %llu)", e->ExceptionRecord->ExceptionCode, g_current,
               static_cast<unsigned long long>(g_seed));
    host::Line("fuzz invoke: CRASHED with seed %llu", static_cast<unsigned long long>(g_seed));
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI Watchdog(void*) {
    for (;;) {
        Sleep(500);
        const LONG started = g_callStartedMs;
        if (started && LONG(GetTickCount()) - started > kCallLimitMs) {
            host::Line("not ok - HANG: no return after %ld ms from %s (seed %llu)", kCallLimitMs, g_current,
                       static_cast<unsigned long long>(g_seed));
            host::Line("fuzz invoke: HUNG with seed %llu", static_cast<unsigned long long>(g_seed));
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

// Popups that the run shows stand until closed, and a modal one holds its
// call: a thread timer closes every popup of this thread a moment after it
// appears. Modal loops dispatch it as they dispatch everything.
int g_popupsClosed = 0;
void CALLBACK ClosePopups(HWND, UINT, UINT_PTR, DWORD) {
    for (HWND w : host::ThreadVisibleWindows())
        if (host::IsTagged(w) && PostMessageW(w, WM_CLOSE, 0, 0)) ++g_popupsClosed;
}

// ------------------------------------------------------------ the caller's side

// One call's arguments and everything they point to, owned here.
struct Arguments {
    std::vector<VARIANT> values;
    std::vector<DISPID> named;
    std::vector<VARIANT> targets;               // what VT_BYREF|VT_VARIANT points to
    std::vector<std::vector<unsigned char>> scalars;  // what other references point to
    std::vector<BSTR> strings;
    std::vector<SAFEARRAY*> arrays;
    bool nullValues = false, nullNamed = false;

    // References point into these: they never grow past what is reserved.
    static constexpr size_t kMostTargets = 512;
    Arguments() {
        targets.reserve(kMostTargets);
        scalars.reserve(kMostTargets);
    }
    ~Arguments() {
        for (BSTR s : strings) SysFreeString(s);
        for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
    }
    DISPPARAMS Params() {
        return {nullValues ? nullptr : values.data(), nullNamed ? nullptr : named.data(),
                static_cast<UINT>(values.size()), static_cast<UINT>(named.size())};
    }
    BSTR Text(const std::wstring& text) {
        strings.push_back(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
        return strings.back();
    }
    // Everything the callee could reach, byte for byte.
    std::vector<unsigned char> Snapshot() const {
        std::vector<unsigned char> bytes;
        auto add = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        add(values.data(), values.size() * sizeof(VARIANT));
        add(named.data(), named.size() * sizeof(DISPID));
        add(targets.data(), targets.size() * sizeof(VARIANT));
        for (const auto& s : scalars) add(s.data(), s.size());
        for (BSTR s : strings)
            if (s) add(s, SysStringByteLen(s));
        for (SAFEARRAY* a : arrays) {
            add(a, sizeof(SAFEARRAY));
            add(a->pvData, a->cbElements * a->rgsabound[0].cElements);
        }
        return bytes;
    }
};

VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// The random source and the text of the call it makes.
class Maker {
public:
    explicit Maker(uint64_t seed) : random_(seed) {}
    uint32_t Below(uint32_t n) { return n ? uint32_t(random_() % n) : 0; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    int32_t AnyInt() {
        static const int32_t kEdges[] = {0, 1, -1, 2, 3, 4, 5, 100, 255, 256, 1000, 6000, 32767, -32768, 65535,
                                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
        return Chance(60) ? kEdges[Below(sizeof kEdges / sizeof kEdges[0])] : int32_t(random_());
    }
    double AnyDouble() {
        static const double kEdges[] = {0.0, -0.0, 1.5, -1.5, 1e308, -1e308, 4.9e-324,
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(), 2147483648.0, 6000.4};
        return Chance(70) ? kEdges[Below(sizeof kEdges / sizeof kEdges[0])] : double(AnyInt()) / 7.0;
    }
    std::wstring AnyText() {
        static const wchar_t* const kTexts[] = {L"", L"0", L"-1", L"6000", L"1e308", L"3", L"three", L"True",
                                                L"#FF0000", L"\xD800", L"\xDC00x", L"Later", L"Clean up",
                                                L"C:\\nothing\\here.ico", L"\\\\?\\C:\\x.ico", L"*.ico",
                                                L"Critical", L"Mail", L"&&&", L"\t\r\n"};
        const uint32_t pick = Below(sizeof kTexts / sizeof kTexts[0] + 2);
        if (pick < sizeof kTexts / sizeof kTexts[0]) return kTexts[pick];
        std::wstring text(pick == sizeof kTexts / sizeof kTexts[0] ? Below(40) : 5000 + Below(70000), L'x');
        for (wchar_t& c : text) c = wchar_t(1 + Below(0xFFFE));
        return text;
    }
    std::mt19937_64& Engine() { return random_; }

private:
    std::mt19937_64 random_;
};

std::string Describe(const VARIANT& v);

const char* TypeName(VARTYPE vt) {
    switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_R4: return "R4";
    case VT_R8: return "R8";
    case VT_CY: return "CY";
    case VT_DATE: return "DATE";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "DISPATCH";
    case VT_ERROR: return "ERROR";
    case VT_BOOL: return "BOOL";
    case VT_VARIANT: return "VARIANT";
    case VT_UNKNOWN: return "UNKNOWN";
    case VT_DECIMAL: return "DECIMAL";
    case VT_I1: return "I1";
    case VT_UI1: return "UI1";
    case VT_UI2: return "UI2";
    case VT_UI4: return "UI4";
    case VT_I8: return "I8";
    case VT_UI8: return "UI8";
    case VT_INT: return "INT";
    case VT_UINT: return "UINT";
    default: return "?";
    }
}

std::string Describe(const VARIANT& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%s%s(0x%04X)", (V_VT(&v) & VT_BYREF) ? "BYREF|" : "",
                  (V_VT(&v) & VT_ARRAY) ? "ARRAY|" : "", TypeName(V_VT(&v)), unsigned(V_VT(&v)));
    return text;
}

// A value of a random type, by value; what it owns goes into a.
VARIANT AnyValue(Maker& m, Arguments& a, IDispatch* self) {
    VARIANT v = Empty();
    switch (m.Below(22)) {
    case 0: break;  // VT_EMPTY
    case 1: V_VT(&v) = VT_NULL; break;
    case 2: V_VT(&v) = VT_I2; V_I2(&v) = SHORT(m.AnyInt()); break;
    case 3: V_VT(&v) = VT_I4; V_I4(&v) = m.AnyInt(); break;
    case 4: V_VT(&v) = VT_R4; V_R4(&v) = float(m.AnyDouble()); break;
    case 5: V_VT(&v) = VT_R8; V_R8(&v) = m.AnyDouble(); break;
    case 6: V_VT(&v) = VT_CY; V_CY(&v).int64 = int64_t(m.Engine()()); break;
    case 7: V_VT(&v) = VT_DATE; V_DATE(&v) = m.AnyDouble(); break;
    case 8: V_VT(&v) = VT_BSTR; V_BSTR(&v) = m.Chance(10) ? nullptr : a.Text(m.AnyText()); break;
    case 9:  // no object, or the object itself, whose default value is none
        V_VT(&v) = VT_DISPATCH;
        V_DISPATCH(&v) = m.Chance(50) ? nullptr : self;
        break;
    case 10: {
        static const SCODE kCodes[] = {DISP_E_PARAMNOTFOUND, E_FAIL, S_OK, DISP_E_TYPEMISMATCH};
        V_VT(&v) = VT_ERROR;
        V_ERROR(&v) = kCodes[m.Below(4)];
        break;
    }
    case 11: V_VT(&v) = VT_BOOL; V_BOOL(&v) = m.Chance(60) ? (m.Chance(50) ? VARIANT_TRUE : VARIANT_FALSE)
                                                           : VARIANT_BOOL(m.AnyInt()); break;
    case 12: V_VT(&v) = VT_UNKNOWN; V_UNKNOWN(&v) = m.Chance(50) ? nullptr : self; break;
    case 13: {  // any scale and sign, also impossible ones
        DECIMAL d{};
        d.scale = BYTE(m.Chance(50) ? m.Below(29) : m.Below(256));
        d.sign = BYTE(m.Chance(80) ? (m.Chance(50) ? 0 : DECIMAL_NEG) : m.Below(256));
        d.Hi32 = m.Chance(50) ? 0 : ULONG(m.Engine()());
        d.Lo64 = m.Chance(50) ? ULONGLONG(m.Below(10000)) : ULONGLONG(m.Engine()());
        V_DECIMAL(&v) = d;
        V_VT(&v) = VT_DECIMAL;  // after the DECIMAL, whose first field shares the type's place
        break;
    }
    case 14: V_VT(&v) = VT_I1; V_I1(&v) = CHAR(m.AnyInt()); break;
    case 15: V_VT(&v) = VT_UI1; V_UI1(&v) = BYTE(m.AnyInt()); break;
    case 16: V_VT(&v) = VT_UI2; V_UI2(&v) = USHORT(m.AnyInt()); break;
    case 17: V_VT(&v) = VT_UI4; V_UI4(&v) = ULONG(m.AnyInt()); break;
    case 18: V_VT(&v) = VT_I8; V_I8(&v) = LONGLONG(m.Engine()()); break;
    case 19: V_VT(&v) = VT_UI8; V_UI8(&v) = ULONGLONG(m.AnyInt()); break;
    case 20: V_VT(&v) = m.Chance(50) ? VT_INT : VT_UINT; V_INT(&v) = m.AnyInt(); break;
    case 21: {  // an array of longs, or none
        V_VT(&v) = VT_ARRAY | VT_I4;
        V_ARRAY(&v) = nullptr;
        if (m.Chance(70)) {
            SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1 + m.Below(3));
            if (array) {
                for (LONG i = 0; i < LONG(array->rgsabound[0].cElements); ++i) {
                    LONG value = m.AnyInt();
                    SafeArrayPutElement(array, &i, &value);
                }
                a.arrays.push_back(array);
            }
            V_ARRAY(&v) = array;
        }
        break;
    }
    }
    return v;
}

// An argument: a value, a reference to one, a reference to a VARIANT, or
// something no caller should pass.
VARIANT AnyArgument(Maker& m, Arguments& a, IDispatch* self, int depth = 0) {
    const uint32_t how = m.Below(100);
    if (how < 55) return AnyValue(m, a, self);
    VARIANT v = Empty();
    if (how < 75) {  // VT_BYREF|VT_VARIANT, as script engines pass variables
        V_VT(&v) = VT_BYREF | VT_VARIANT;
        if (m.Chance(10) || a.targets.size() == Arguments::kMostTargets) {
            V_VARIANTREF(&v) = nullptr;
        } else {
            a.targets.push_back(depth < 2 && m.Chance(15) ? AnyArgument(m, a, self, depth + 1)
                                                          : AnyValue(m, a, self));
            V_VARIANTREF(&v) = &a.targets.back();
        }
        return v;
    }
    if (how < 92) {  // a typed reference to a value of that type
        VARIANT value = AnyValue(m, a, self);
        const VARTYPE vt = V_VT(&value);
        if (vt == VT_EMPTY || vt == VT_NULL || a.scalars.size() == Arguments::kMostTargets) {
            V_VT(&v) = VT_BYREF | VT_I4;
            V_BYREF(&v) = nullptr;
            return v;
        }
        a.scalars.emplace_back(16, 0);
        unsigned char* storage = a.scalars.back().data();
        if (vt == VT_DECIMAL) std::memcpy(storage, &V_DECIMAL(&value), sizeof(DECIMAL));
        else std::memcpy(storage, &V_UI1(&value), 8);
        V_VT(&v) = VT_BYREF | vt;
        V_BYREF(&v) = m.Chance(10) ? nullptr : storage;
        return v;
    }
    // Types no argument may have.
    static const VARTYPE kOdd[] = {VT_VARIANT, VT_BYREF, VT_RECORD, VT_PTR, VT_VOID, 0x7F, 0x0FFF,
                                   VT_VECTOR | VT_I4, VT_ILLEGAL, VT_BYREF | VT_BYREF | VT_EMPTY};
    V_VT(&v) = kOdd[m.Below(sizeof kOdd / sizeof kOdd[0])];
    V_BYREF(&v) = nullptr;
    return v;
}

// ------------------------------------------------------------ the members

struct Member {
    DISPID id;
    std::string name;
    struct Kind {
        WORD flags;   // DISPATCH_* of the invoke kind
        UINT inputs;  // parameters the caller passes (the retval is none)
    };
    std::vector<Kind> kinds;  // none for a DISPID that names nothing
};

// The type information's members, then DISPIDs that name nothing.
std::vector<Member> Members(IDispatch* d) {
    std::vector<Member> members;
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(d->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) {
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr))) {
            for (UINT i = 0; i < attr->cFuncs; ++i) {
                FUNCDESC* f = nullptr;
                if (FAILED(info->GetFuncDesc(i, &f))) continue;
                BSTR name = nullptr;
                info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
                Member* member = nullptr;
                for (Member& m : members)
                    if (m.id == f->memid) member = &m;
                if (!member) {
                    members.push_back({f->memid, host::Utf8(name ? name : L"?"), {}});
                    member = &members.back();
                }
                UINT inputs = 0;
                for (SHORT p = 0; p < f->cParams; ++p)
                    if (!(f->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) ++inputs;
                member->kinds.push_back({WORD(f->invkind), inputs});
                SysFreeString(name);
                info->ReleaseFuncDesc(f);
            }
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
    }
    for (DISPID bad : {DISPID(DISPID_UNKNOWN), DISPID(DISPID_VALUE), DISPID(DISPID_PROPERTYPUT),
                       DISPID(DISPID_NEWENUM), DISPID(DISPID_EVALUATE), DISPID(999), DISPID(0x7FFFFFFF),
                       DISPID(0x80000000), DISPID(0x60000000), DISPID(0x60010000)})
        members.push_back({bad, "(none)", {}});
    return members;
}

// ------------------------------------------------------------ one call

struct Tally {
    int calls = 0, failed = 0, succeeded = 0, namesCalls = 0;
    std::vector<std::pair<HRESULT, int>> results;  // how often each HRESULT came back
    void Count(HRESULT hr) {
        for (auto& [seen, n] : results)
            if (seen == hr) return void(++n);
        results.push_back({hr, 1});
    }
    std::string Results() const {
        std::string text;
        for (const auto& [hr, n] : results) {
            char one[40];
            std::snprintf(one, sizeof one, " 0x%08lX x%d", static_cast<unsigned long>(hr), n);
            text += one;
        }
        return text;
    }
};

void OneInvoke(Maker& m, IDispatch* d, const char* cls, const std::vector<Member>& members, int index,
               Tally& tally) {
    const Member& member = members[m.Below(uint32_t(members.size()))];
    static const WORD kFlags[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                                  DISPATCH_PROPERTYPUTREF, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                  DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, 0, 0xFFFF, 0x10};
    // Mostly as the member is called (its kind and its count of arguments,
    // which the types then get wrong or right), else anything.
    const bool asDeclared = !member.kinds.empty() && m.Chance(70);
    const Member::Kind kind = asDeclared ? member.kinds[m.Below(uint32_t(member.kinds.size()))] : Member::Kind{};
    const WORD flags = asDeclared ? kind.flags : kFlags[m.Below(sizeof kFlags / sizeof kFlags[0])];

    Arguments a;
    const uint32_t count = asDeclared && m.Chance(80) ? kind.inputs
                           : m.Chance(90)            ? m.Below(4)
                                                     : 4 + m.Below(30);
    for (uint32_t i = 0; i < count; ++i) a.values.push_back(AnyArgument(m, a, d));
    // Named arguments: the put's own, or any, at most one per argument...
    if (count > 0 && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && m.Chance(80))
        a.named.push_back(DISPID_PROPERTYPUT);
    else if (count > 0 && m.Chance(15))
        a.named.push_back(m.Chance(50) ? DISPID(m.Below(4)) : DISPID(m.AnyInt()));
    // ...or arrays that do not hold what the counts say.
    if (m.Chance(3)) a.nullValues = count > 0;
    if (m.Chance(3)) a.nullNamed = !a.named.empty();
    // More named than all arguments, in an array that does hold them.
    if (m.Chance(3)) {
        a.named.assign(count + 1 + m.Below(3), DISPID_PROPERTYPUT);
        a.nullNamed = false;
    }
    DISPPARAMS params = a.Params();
    const bool nullParams = m.Chance(2);
    const bool wantResult = m.Chance(85), wantException = m.Chance(70), wantArgError = m.Chance(70);
    const IID iid = m.Chance(3) ? IID_IDispatch : IID_NULL;

    std::string args;
    for (size_t i = 0; i < a.values.size(); ++i) {
        if (i) args += ", ";
        args += Describe(a.values[i]);
    }
    std::snprintf(g_current, sizeof g_current,
                  "%s call %d: Invoke(%ld %s, flags 0x%X, %u args [%s], %u named%s%s%s%s%s)", cls, index,
                  long(member.id), member.name.c_str(), unsigned(flags), unsigned(count), args.c_str(),
                  params.cNamedArgs, a.nullValues ? ", rgvarg NULL" : "", a.nullNamed ? ", named NULL" : "",
                  nullParams ? ", DISPPARAMS NULL" : "", wantResult ? "" : ", no result",
                  iid == IID_NULL ? "" : ", riid not IID_NULL");

    const std::vector<unsigned char> before = a.Snapshot();
    VARIANT result = Empty();
    EXCEPINFO exception{};
    UINT argError = 0xDEAD;
    g_callStartedMs = LONG(GetTickCount()) | 1;
    const HRESULT hr = d->Invoke(member.id, iid, LOCALE_USER_DEFAULT, flags, nullParams ? nullptr : &params,
                                 wantResult ? &result : nullptr, wantException ? &exception : nullptr,
                                 wantArgError ? &argError : nullptr);
    g_callStartedMs = 0;
    ++tally.calls;
    tally.Count(hr);
    if (a.Snapshot() != before) Fail("the caller's arguments were changed");
    if (FAILED(hr)) {
        ++tally.failed;
        if (V_VT(&result) != VT_EMPTY)
            Fail("failed with " + host::HrText(hr) + " yet left a result of type " + Describe(result));
        static const EXCEPINFO kUntouched{};
        if (hr != DISP_E_EXCEPTION && std::memcmp(&exception, &kUntouched, sizeof exception) != 0)
            Fail("failed with " + host::HrText(hr) + " yet filled the exception record");
    } else {
        ++tally.succeeded;
    }
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

// GetIDsOfNames with names that exist, do not exist, are empty or huge, in
// arrays that are there or NULL, for the default interface or another.
void OneNames(Maker& m, IDispatch* d, const char* cls, int index, Tally& tally) {
    Arguments a;
    const UINT count = m.Chance(10) ? 0 : 1 + m.Below(4);
    std::vector<LPOLESTR> names;
    names.reserve(8);  // an array also when it holds no name
    static const wchar_t* const kKnown[] = {L"Header", L"body", L"POPUP", L"Show", L"Wait", L"AddButton",
                                            L"Caption", L"TimeoutMs", L"ClosedBy", L"Result"};
    for (UINT i = 0; i < count; ++i)
        names.push_back(m.Chance(60) ? const_cast<LPOLESTR>(kKnown[m.Below(10)]) : a.Text(m.AnyText()));
    std::vector<DISPID> ids(count + 1, 0x5A5A5A5A);
    const bool nullNames = m.Chance(8), nullIds = m.Chance(8);
    const IID iid = m.Chance(5) ? IID_IDispatch : IID_NULL;
    std::snprintf(g_current, sizeof g_current, "%s call %d: GetIDsOfNames(%u names%s%s%s)", cls, index, count,
                  nullNames ? ", names NULL" : "", nullIds ? ", ids NULL" : "",
                  iid == IID_NULL ? "" : ", riid not IID_NULL");
    g_callStartedMs = LONG(GetTickCount()) | 1;
    const HRESULT hr = d->GetIDsOfNames(iid, nullNames ? nullptr : names.data(), count, LOCALE_USER_DEFAULT,
                                        nullIds ? nullptr : ids.data());
    g_callStartedMs = 0;
    ++tally.namesCalls;
    if (ids[count] != 0x5A5A5A5A) Fail("an id was written past the array");
    if (count > 0 && (nullNames || nullIds) && hr != E_INVALIDARG && hr != E_POINTER)
        Fail("NULL arrays with a count give " + host::HrText(hr) + ", not E_INVALIDARG or E_POINTER");
}

// ------------------------------------------------------------ the run

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

IDispatch* Make(GetClassObjectFn getClassObject, REFCLSID clsid) {
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
    IDispatch* d = nullptr;
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d));
    factory->Release();
    return d;
}

void Run(GetClassObjectFn getClassObject, REFCLSID clsid, const char* cls, int calls, Maker& m) {
    IDispatch* d = Make(getClassObject, clsid);
    if (!d) {
        Fail(std::string("no ") + cls + " could be made");
        return;
    }
    const std::vector<Member> members = Members(d);
    Tally tally;
    const ULONGLONG start = GetTickCount64();
    const int closedBefore = g_popupsClosed;
    for (int i = 0; i < calls; ++i) {
        // A fresh object now and then: new, shown and closed ones all get calls.
        if (i > 0 && m.Chance(1)) {
            d->Release();
            host::PumpFor(0);
            d = Make(getClassObject, clsid);
            if (!d) {
                Fail(std::string("no ") + cls + " could be made again");
                return;
            }
        }
        if (m.Chance(5)) OneNames(m, d, cls, i, tally);
        else OneInvoke(m, d, cls, members, i, tally);
        host::PumpFor(0);
    }
    d->Release();
    host::PumpUntilNoWindows(10000);
    host::Line("  results:%s", tally.Results().c_str());
    host::Line("fuzz invoke %s %d-bit: seed %llu, %d Invoke calls (%d failed, %d succeeded) on %zu members, "
               "%d GetIDsOfNames calls, %d closes of popups it showed, in %llu ms",
               cls, int(sizeof(void*) * 8), static_cast<unsigned long long>(g_seed), tally.calls, tally.failed,
               tally.succeeded, members.size(), tally.namesCalls, g_popupsClosed - closedBefore,
               static_cast<unsigned long long>(GetTickCount64() - start));
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.empty() || args.size() > 3) {
        std::fprintf(stderr, "usage: invoke_fuzz DLL [SEED [CALLS]]\n");
        return 2;
    }
    wchar_t seedText[32] = {};
    if (args.size() > 1) g_seed = std::wcstoull(args[1].c_str(), nullptr, 10);
    else if (GetEnvironmentVariableW(L"NUBELO_FUZZ_SEED", seedText, 32)) g_seed = std::wcstoull(seedText, nullptr, 10);
    const int calls = args.size() > 2 ? int(std::wcstol(args[2].c_str(), nullptr, 10)) : 2000;
    SetUnhandledExceptionFilter(OnCrash);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    HMODULE module = LoadLibraryW(host::WindowsPath(args[0]).c_str());
    const auto getClassObject = module ? reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(
                                             GetProcAddress(module, "DllGetClassObject")))
                                       : nullptr;
    if (!getClassObject) {
        host::Line("not ok - the DLL cannot be loaded");
        return 1;
    }
    CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
    SetTimer(nullptr, 0, 300, ClosePopups);
    Maker m(g_seed);
    Run(getClassObject, CLSID_Display, "Display", calls, m);
    Run(getClassObject, CLSID_Notification, "Notification", calls, m);
    Run(getClassObject, CLSID_History, "History", calls, m);
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
