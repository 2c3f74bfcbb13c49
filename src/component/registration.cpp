#include "component/registration.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

#include "component/com_guard.h"
#include "component/com_ptr.h"
#include "component/module.h"
#include "component/type_library.h"
#include "nubelo.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::component {
namespace {

constexpr wchar_t kProgId[] = L"Nubelo.Display";
constexpr wchar_t kClassName[] = L"Nubelo Display";
constexpr wchar_t kVersion[] = L"1.0";

struct Value {
    std::wstring name;  // empty: the key's default value
    std::wstring data;
};

// One key under HKEY_CLASSES_ROOT and the string values written into it.
struct Entry {
    std::wstring key;
    std::vector<Value> values;
};

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// Parents come before their children; removal walks the table backwards.
std::vector<Entry> Entries(const std::wstring& modulePath) {
    const std::wstring clsid = L"CLSID\\" + GuidText(CLSID_Display);
    const std::wstring progId = kProgId;
    return {
        {clsid, {{L"", kClassName}}},
        {clsid + L"\\InprocServer32", {{L"", modulePath}, {L"ThreadingModel", L"Apartment"}}},
        {clsid + L"\\ProgID", {{L"", progId}}},
        {clsid + L"\\TypeLib", {{L"", GuidText(LIBID_Nubelo)}}},
        {clsid + L"\\Version", {{L"", kVersion}}},
        {progId, {{L"", kClassName}}},
        {progId + L"\\CLSID", {{L"", GuidText(CLSID_Display)}}},
    };
}

HRESULT Write(const Entry& entry) {
    HKEY created = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, entry.key.c_str(), 0, nullptr, 0,
                                     KEY_SET_VALUE, nullptr, &created, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    const win32::unique_hkey key(created);
    for (const Value& value : entry.values) {
        const DWORD bytes = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
        status = RegSetValueExW(key.get(), value.name.empty() ? nullptr : value.name.c_str(), 0,
                                REG_SZ, reinterpret_cast<const BYTE*>(value.data.c_str()), bytes);
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

HRESULT Remove(const Entry& entry) {
    const LSTATUS status = RegDeleteKeyW(HKEY_CLASSES_ROOT, entry.key.c_str());
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return S_OK;
    return HRESULT_FROM_WIN32(status);
}

bool TypeLibRegistered(const TLIBATTR& attributes) {
    const std::wstring key = L"TypeLib\\" + GuidText(attributes.guid) + L"\\" +
                             std::to_wstring(attributes.wMajorVerNum) + L"." +
                             std::to_wstring(attributes.wMinorVerNum);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    const win32::unique_hkey owner(opened);
    return true;
}

HRESULT RegisterTypeLibrary(const std::wstring& modulePath) {
    ComPtr<ITypeLib> library;
    NUBELO_RETURN_IF_FAILED(LoadModuleTypeLib(library.put()));
    std::wstring path = modulePath;  // RegisterTypeLib takes a non-const string
    return RegisterTypeLib(library.get(), path.data(), nullptr);
}

// Wine answers E_INVALIDARG for a library that is not registered, so the
// registry is asked first and "not there" counts as removed.
HRESULT UnregisterTypeLibrary() {
    ComPtr<ITypeLib> library;
    NUBELO_RETURN_IF_FAILED(LoadModuleTypeLib(library.put()));
    TLIBATTR* attributes = nullptr;
    NUBELO_RETURN_IF_FAILED(library->GetLibAttr(&attributes));
    const TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    if (!TypeLibRegistered(copy)) return S_OK;
    return UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid,
                             copy.syskind);
}

}  // namespace

HRESULT RegisterServer() {
    const std::wstring modulePath = ModulePath();
    if (modulePath.empty()) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    for (const Entry& entry : Entries(modulePath)) {
        hr = Write(entry);
        if (FAILED(hr)) break;
    }
    if (SUCCEEDED(hr)) hr = RegisterTypeLibrary(modulePath);
    if (FAILED(hr)) UnregisterServer();
    return hr;
}

HRESULT UnregisterServer() {
    // Everything is attempted; the first failure is the one reported.
    HRESULT first = UnregisterTypeLibrary();
    const std::vector<Entry> entries = Entries(std::wstring());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const HRESULT hr = Remove(*it);
        if (SUCCEEDED(first)) first = hr;
    }
    return first;
}

}  // namespace nubelo::component
