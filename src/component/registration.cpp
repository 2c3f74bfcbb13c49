#include "component/registration.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

#include "component/com_guard.h"
#include "component/creatable_classes.h"
#include "component/module.h"
#include "component/type_library.h"
#include "core/ascii_text.h"
#include "nubelo.h"
#include "platform/win32/automation_values.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::component {
namespace {

constexpr wchar_t kVersion[] = L"1.0";
// The automation marshaller, which marshals dual and automation interfaces
// from their type library, and the one for plain dispinterfaces (events).
constexpr wchar_t kTypeLibMarshaller[] = L"{00020424-0000-0000-C000-000000000046}";
constexpr wchar_t kDispatchMarshaller[] = L"{00020420-0000-0000-C000-000000000046}";

struct Value {
    std::wstring name;  // empty: the key's default value
    std::wstring data;
};

// One key of the table and the string values written into it. A shared key
// serves the registrations of both bitnesses at once: the registry keeps
// separate CLSID and Interface keys for 32-bit and 64-bit programs but one
// ProgID and one TypeLib key for both.
struct Entry {
    std::wstring key;
    std::vector<Value> values;
    bool shared = false;
};

// The table as it is built: each key with the values that follow it.
struct Table {
    std::vector<Entry> entries;

    void Key(std::wstring key, bool shared = false) { entries.push_back({std::move(key), {}, shared}); }
    // A value of the key added last; name nullptr for its default value.
    void Value(const wchar_t* name, std::wstring data) {
        entries.back().values.push_back({name ? name : L"", std::move(data)});
    }
};

// Where the table's keys go: each key is prefix + Entry::key under hive.
// The machine's classes are named directly, not through HKEY_CLASSES_ROOT,
// which would send writes into a user's keys of the same name.
struct Root {
    HKEY hive;
    std::wstring prefix;
};

Root RootOf(Scope scope) {
    if (scope == Scope::User) return {HKEY_CURRENT_USER, L"Software\\Classes\\"};
    return {HKEY_LOCAL_MACHINE, L"Software\\Classes\\"};
}

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring Hex(unsigned long number) {
    const std::string digits = IntegerText(number, 1, 16);
    return std::wstring(digits.begin(), digits.end());
}

std::wstring Decimal(long long number) {
    const std::string digits = IntegerText(number);
    return std::wstring(digits.begin(), digits.end());
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

const TypeLibrary kLibraries[] = {TypeLibrary::Display, TypeLibrary::Notification};

// One interface that registering a type library couples to it: a
// dispinterface (a dual interface's included) or an automation interface.
struct InterfaceInfo {
    GUID iid{};
    std::wstring name;
    bool dispatchOnly = false;  // a dispinterface with no table of functions
};

// What the table needs to know about one embedded type library.
struct Library {
    TLIBATTR attributes{};
    std::wstring help;
    std::wstring path;     // what loads it: the module's path, with "\N" for resource N
    std::wstring helpDir;  // the module's folder
    std::vector<InterfaceInfo> interfaces;
};

HRESULT ReadInterfaces(ITypeLib* library, std::vector<InterfaceInfo>& result) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        win32::ComPtr<ITypeInfo> info;
        NUBELO_RETURN_IF_FAILED(library->GetTypeInfo(i, info.put()));
        win32::TypeAttributes type(info.get());
        NUBELO_RETURN_IF_FAILED(info->GetTypeAttr(type.put()));
        const bool coupled = type->typekind == TKIND_DISPATCH ||
                             (type->typekind == TKIND_INTERFACE &&
                              (type->wTypeFlags & TYPEFLAG_FOLEAUTOMATION));
        if (!coupled) continue;
        InterfaceInfo found{type->guid, {},
                            type->typekind == TKIND_DISPATCH && !(type->wTypeFlags & TYPEFLAG_FDUAL)};
        win32::Bstr name;
        NUBELO_RETURN_IF_FAILED(library->GetDocumentation(i, name.put(), nullptr, nullptr, nullptr));
        if (name) found.name.assign(name.get(), SysStringLen(name.get()));
        result.push_back(std::move(found));
    }
    return S_OK;
}

HRESULT ReadLibrary(TypeLibrary which, Library& result) {
    win32::ComPtr<ITypeLib> library;
    NUBELO_RETURN_IF_FAILED(LoadModuleTypeLib(which, library.put()));
    win32::LibraryAttributes attributes(library.get());
    NUBELO_RETURN_IF_FAILED(library->GetLibAttr(attributes.put()));
    result.attributes = *attributes.get();
    win32::Bstr help;
    if (SUCCEEDED(library->GetDocumentation(-1, nullptr, help.put(), nullptr, nullptr)) && help)
        result.help.assign(help.get(), SysStringLen(help.get()));
    result.path = TypeLibraryPath(which);
    result.helpDir = FolderOf(ModulePath());
    return ReadInterfaces(library.get(), result.interfaces);
}

std::wstring VersionText(const TLIBATTR& attributes) {
    return Hex(attributes.wMajorVerNum) + L"." + Hex(attributes.wMinorVerNum);
}

// The type library's platform, from the library itself: the build compiles
// it for its own bitness, so a 64-bit DLL registers under win64 and a
// 32-bit one under win32, side by side.
const wchar_t* PlatformKey(SYSKIND kind) { return kind == SYS_WIN64 ? L"win64" : L"win32"; }

// One class and its ProgIDs. Parents come before their children; removal
// walks the table backwards.
void ClassEntries(Table& t, const std::wstring& modulePath, const CreatableClass& info) {
    const std::wstring clsid = L"CLSID\\" + GuidText(*info.clsid);
    const std::wstring classText = GuidText(*info.clsid);
    const std::wstring progId = info.progId;
    const std::wstring classProgId = info.versionedProgId ? info.versionedProgId : progId;
    t.Key(clsid);
    t.Value(nullptr, info.name);
    t.Key(clsid + L"\\InprocServer32");
    t.Value(nullptr, modulePath);
    t.Value(L"ThreadingModel", L"Apartment");
    t.Key(clsid + L"\\ProgID");
    t.Value(nullptr, classProgId);
    if (info.versionedProgId) {
        t.Key(clsid + L"\\VersionIndependentProgID");
        t.Value(nullptr, progId);
    }
    t.Key(clsid + L"\\TypeLib");
    t.Value(nullptr, GuidText(*info.libId));
    t.Key(clsid + L"\\Version");
    t.Value(nullptr, kVersion);
    t.Key(progId, true);
    t.Value(nullptr, info.name);
    t.Key(progId + L"\\CLSID", true);
    t.Value(nullptr, classText);
    if (info.versionedProgId) {
        t.Key(progId + L"\\CurVer", true);
        t.Value(nullptr, classProgId);
        t.Key(classProgId, true);
        t.Value(nullptr, info.name);
        t.Key(classProgId + L"\\CLSID", true);
        t.Value(nullptr, classText);
    }
}

std::vector<Entry> ClassEntries(const std::wstring& modulePath) {
    Table t;
    for (const CreatableClass& info : CreatableClasses()) ClassEntries(t, modulePath, info);
    return std::move(t.entries);
}

// The interface's keys, as registering its type library writes them.
void InterfaceEntries(Table& t, const Library& library, const InterfaceInfo& info) {
    const TLIBATTR& attributes = library.attributes;
    const std::wstring iface = L"Interface\\" + GuidText(info.iid);
    const wchar_t* marshaller = info.dispatchOnly ? kDispatchMarshaller : kTypeLibMarshaller;
    t.Key(iface);
    t.Value(nullptr, info.name);
    t.Key(iface + L"\\ProxyStubClsid");
    t.Value(nullptr, marshaller);
    t.Key(iface + L"\\ProxyStubClsid32");
    t.Value(nullptr, marshaller);
    t.Key(iface + L"\\TypeLib");
    t.Value(nullptr, GuidText(attributes.guid));
    t.Value(L"Version", VersionText(attributes));
}

std::vector<Entry> InterfaceEntries(const Library& library, const InterfaceInfo& info) {
    Table t;
    InterfaceEntries(t, library, info);
    return std::move(t.entries);
}

// The keys RegisterTypeLib writes into the machine's classes, for the
// user's classes. RegisterTypeLibForUser is not declared by every SDK, and
// some implementations of it write the machine's classes all the same.
void TypeLibEntries(Table& t, const Library& library) {
    const TLIBATTR& attributes = library.attributes;
    const std::wstring typeLib = L"TypeLib\\" + GuidText(attributes.guid);
    const std::wstring version = typeLib + L"\\" + VersionText(attributes);
    const std::wstring locale = version + L"\\" + Hex(attributes.lcid);
    t.Key(typeLib, true);
    t.Key(version, true);
    t.Value(nullptr, library.help);
    t.Key(version + L"\\FLAGS", true);
    t.Value(nullptr, Decimal(attributes.wLibFlags));
    t.Key(version + L"\\HELPDIR", true);
    t.Value(nullptr, library.helpDir);
    t.Key(locale, true);
    t.Key(locale + L"\\" + PlatformKey(attributes.syskind));
    t.Value(nullptr, library.path);
    for (const InterfaceInfo& info : library.interfaces) InterfaceEntries(t, library, info);
}

HRESULT Write(const Root& root, const Entry& entry, REGSAM view = 0) {
    win32::unique_hkey key;
    LSTATUS status = RegCreateKeyExW(root.hive, (root.prefix + entry.key).c_str(), 0, nullptr, 0,
                                     KEY_SET_VALUE | view, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    for (const Value& value : entry.values) {
        const DWORD bytes = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
        status = RegSetValueExW(key.get(), value.name.empty() ? nullptr : value.name.c_str(), 0,
                                REG_SZ, reinterpret_cast<const BYTE*>(value.data.c_str()), bytes);
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

HRESULT WriteAll(const Root& root, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) NUBELO_RETURN_IF_FAILED(Write(root, entry));
    return S_OK;
}

bool KeyExists(HKEY hive, const std::wstring& path, REGSAM view = 0) {
    win32::unique_hkey key;
    return RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

struct KeyContents {
    DWORD subkeys = 0;
    DWORD values = 0;
};

// What the key holds; nothing when it is missing.
KeyContents ContentsOf(HKEY hive, const std::wstring& path) {
    KeyContents contents;
    win32::unique_hkey key;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return contents;
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &contents.subkeys, nullptr, nullptr,
                     &contents.values, nullptr, nullptr, nullptr, nullptr);
    return contents;
}

// The registry view of the other bitness, where the other build's
// registration lives; 0 on a system that has only one.
REGSAM OtherView() {
#ifdef _WIN64
    return KEY_WOW64_32KEY;
#else
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
#endif
}

bool OtherBitnessRegistered(const Root& root) {
    const REGSAM view = OtherView();
    if (view == 0) return false;
    return KeyExists(root.hive,
                     root.prefix + L"CLSID\\" + GuidText(CLSID_Display) + L"\\InprocServer32", view);
}

HRESULT Remove(const Root& root, const Entry& entry) {
    const std::wstring path = root.prefix + entry.key;
    // A shared key that still has subkeys holds someone else's registration.
    if (entry.shared && ContentsOf(root.hive, path).subkeys > 0) return S_OK;
    const LSTATUS status = RegDeleteKeyW(root.hive, path.c_str());
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return S_OK;
    return HRESULT_FROM_WIN32(status);
}

// This bitness's own keys first; the shared ones only when the other
// bitness has no registration left beside them. Everything is attempted;
// the first failure is the one reported.
HRESULT RemoveAll(const Root& root, const std::vector<Entry>& entries) {
    HRESULT first = S_OK;
    const auto note = [&](HRESULT hr) {
        if (SUCCEEDED(first)) first = hr;
    };
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (!it->shared) note(Remove(root, *it));
    if (OtherBitnessRegistered(root)) return first;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->shared) note(Remove(root, *it));
    return first;
}

// A user's classes may hold no CLSID, Interface or TypeLib key until a
// registration makes one; one left empty goes again, so that removing the
// registration leaves the user's classes as they were.
void RemoveEmptyContainers(const Root& root) {
    for (const wchar_t* container : {L"CLSID", L"Interface", L"TypeLib"}) {
        const std::wstring path = root.prefix + container;
        const KeyContents contents = ContentsOf(root.hive, path);
        if (contents.subkeys == 0 && contents.values == 0) RegDeleteKeyW(root.hive, path.c_str());
    }
}

// Registered for this bitness: the version key is shared with the other
// bitness's registration, so the platform's own key is what counts.
bool TypeLibRegistered(const Root& root, const TLIBATTR& attributes) {
    return KeyExists(root.hive, root.prefix + L"TypeLib\\" + GuidText(attributes.guid) + L"\\" +
                                    VersionText(attributes) + L"\\" + Hex(attributes.lcid) +
                                    L"\\" + PlatformKey(attributes.syskind));
}

HRESULT RegisterTypeLibraries() {
    for (TypeLibrary which : kLibraries) {
        win32::ComPtr<ITypeLib> library;
        NUBELO_RETURN_IF_FAILED(LoadModuleTypeLib(which, library.put()));
        std::wstring path = TypeLibraryPath(which);  // RegisterTypeLib takes a non-const string
        NUBELO_RETURN_IF_FAILED(RegisterTypeLib(library.get(), path.data(), nullptr));
    }
    return S_OK;
}

// Wine answers E_INVALIDARG for a library that is not registered, so the
// registry is asked first and "not there" counts as removed. Every library
// is attempted; the first failure is the one reported.
HRESULT UnregisterTypeLibraries() {
    HRESULT first = S_OK;
    for (TypeLibrary which : kLibraries) {
        Library library;
        HRESULT hr = ReadLibrary(which, library);
        const TLIBATTR& a = library.attributes;
        if (SUCCEEDED(hr) && TypeLibRegistered(RootOf(Scope::Machine), a))
            hr = UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
        if (SUCCEEDED(first)) first = hr;
    }
    return first;
}

// Wine's UnRegisterTypeLib removes the interfaces' keys from both registry
// views, although the other bitness's registration still needs them to
// marshal the interfaces. They are written back into its view when it is
// still registered and they are gone there.
HRESULT KeepOtherInterfaceKeys() {
    const Root root = RootOf(Scope::Machine);
    const REGSAM view = OtherView();
    if (!OtherBitnessRegistered(root)) return S_OK;
    for (TypeLibrary which : kLibraries) {
        Library library;
        NUBELO_RETURN_IF_FAILED(ReadLibrary(which, library));
        for (const InterfaceInfo& info : library.interfaces) {
            if (KeyExists(root.hive, root.prefix + L"Interface\\" + GuidText(info.iid), view))
                continue;
            for (const Entry& entry : InterfaceEntries(library, info))
                NUBELO_RETURN_IF_FAILED(Write(root, entry, view));
        }
    }
    return S_OK;
}

// Everything the user's registration writes: the class table and the type
// libraries' keys, under the user's classes.
HRESULT UserEntries(const std::wstring& modulePath, std::vector<Entry>& entries) {
    Table t;
    for (const CreatableClass& info : CreatableClasses()) ClassEntries(t, modulePath, info);
    for (TypeLibrary which : kLibraries) {
        Library library;
        NUBELO_RETURN_IF_FAILED(ReadLibrary(which, library));
        TypeLibEntries(t, library);
    }
    entries = std::move(t.entries);
    return S_OK;
}

}  // namespace

HRESULT RegisterServer(Scope scope) {
    const std::wstring modulePath = ModulePath();
    if (modulePath.empty()) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    if (scope == Scope::User) {
        std::vector<Entry> entries;
        hr = UserEntries(modulePath, entries);
        if (SUCCEEDED(hr)) hr = WriteAll(RootOf(scope), entries);
    } else {
        hr = WriteAll(RootOf(scope), ClassEntries(modulePath));
        if (SUCCEEDED(hr)) hr = RegisterTypeLibraries();
    }
    if (FAILED(hr)) UnregisterServer(scope);
    return hr;
}

HRESULT UnregisterServer(Scope scope) {
    const std::wstring modulePath = ModulePath();
    if (scope == Scope::User) {
        std::vector<Entry> entries;
        NUBELO_RETURN_IF_FAILED(UserEntries(modulePath, entries));
        const HRESULT hr = RemoveAll(RootOf(scope), entries);
        RemoveEmptyContainers(RootOf(scope));
        return hr;
    }
    HRESULT first = UnregisterTypeLibraries();
    if (SUCCEEDED(first)) first = KeepOtherInterfaceKeys();
    const HRESULT hr = RemoveAll(RootOf(scope), ClassEntries(modulePath));
    return FAILED(first) ? first : hr;
}

HRESULT Install(bool install, const wchar_t* commandLine) {
    if (!commandLine || CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) != CSTR_EQUAL)
        return E_INVALIDARG;
    return install ? RegisterServer(Scope::User) : UnregisterServer(Scope::User);
}

}  // namespace nubelo::component
