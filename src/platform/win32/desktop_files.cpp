// The registry and file half of the desktop seam: the installation folder,
// the custom icon folder's listing and the icon file itself.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/registry_text.h"
#include "platform/win32/icon_picture.h"
#include "platform/win32/long_path.h"
#include "platform/win32/screen.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_desktop.h"

namespace nubelo::win32 {
namespace {

// The stock pictures are 48 pixels square at 96 pixels per inch; a custom
// icon with several images is shown in the one nearest that size.
constexpr int kIconSideAt96 = 48;

// A path with a NUL inside names something else to the system than to us.
bool UsablePath(const std::u16string& path) { return !path.empty() && path.find(u'\0') == std::u16string::npos; }

// A REG_DWORD or REG_QWORD value, as its decimal text.
std::optional<std::u16string> ReadNumberValue(HKEY key, const wchar_t* name, bool quadWord) {
    uint64_t data = 0;
    DWORD bytes = quadWord ? sizeof(uint64_t) : sizeof(uint32_t);
    const DWORD flags = quadWord ? RRF_RT_REG_QWORD : RRF_RT_REG_DWORD;
    if (::RegGetValueW(key, nullptr, name, flags, nullptr, &data, &bytes) != ERROR_SUCCESS) return std::nullopt;
    return RegistryNumberText(data, quadWord);
}

// REG_SZ, or REG_EXPAND_SZ with its variables expanded (the system then
// reports it as REG_SZ).
std::optional<std::u16string> ReadStringValue(HKEY key, const wchar_t* name) {
    const DWORD flags = RRF_RT_REG_SZ;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        if (::RegGetValueW(key, nullptr, name, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD got = DWORD(text.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(key, nullptr, name, flags, nullptr, text.data(), &got);
        if (status == ERROR_MORE_DATA) continue;  // the value grew in between
        if (status != ERROR_SUCCESS) return std::nullopt;
        text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
        return Utf16(text);
    }
    return std::nullopt;
}

// The value as text, as a read through the script host and a conversion to a
// string give it: strings as they are, numbers as their decimal text. Any
// other type (binary data, lists of strings) is no path.
std::optional<std::u16string> ReadTextValue(HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM view) {
    unique_hkey key;
    if (::RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = REG_NONE;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD || type == REG_QWORD) return ReadNumberValue(key.get(), name, type == REG_QWORD);
    return ReadStringValue(key.get(), name);
}

bool Listed(const WIN32_FIND_DATAW& entry) {
    constexpr DWORD kUnlisted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (entry.dwFileAttributes & kUnlisted) == 0;
}

}  // namespace

std::optional<std::u16string> Win32Desktop::ReadInstallationPath() {
    constexpr const wchar_t* kKey = L"SOFTWARE\\TELVOR";
    constexpr const wchar_t* kValue = L"InstallationPath";
    std::optional<std::u16string> path = ReadTextValue(HKEY_LOCAL_MACHINE, kKey, kValue, 0);
#ifdef _WIN64
    // A 32-bit installer writes to the 32-bit view of the machine's registry.
    if (!path) path = ReadTextValue(HKEY_LOCAL_MACHINE, kKey, kValue, KEY_WOW64_32KEY);
#endif
    return path;
}

std::u16string Win32Desktop::FirstListedFile(const std::u16string& folder) {
    if (HasWildcard(folder) || folder.find(u'\0') != std::u16string::npos) return {};
    std::wstring pattern = ExtendedPath(WideString(folder));
    if (pattern.empty()) pattern = L".";  // "": the current folder
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    unique_find find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    if (!find) return {};
    do {
        if (Listed(entry)) return Utf16(entry.cFileName);
    } while (::FindNextFileW(find.get(), &entry));
    return {};
}

std::u16string Win32Desktop::LookupFileName(const std::u16string& path) {
    if (!UsablePath(path) || HasWildcard(path)) return {};
    WIN32_FIND_DATAW entry{};
    unique_find find(::FindFirstFileExW(ExtendedPath(WideString(path)).c_str(), FindExInfoBasic, &entry,
                                        FindExSearchNameMatch, nullptr, 0));
    if (!find || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return Utf16(entry.cFileName);
}

PictureRef Win32Desktop::LoadPicture(const std::u16string& path) {
    if (!UsablePath(path)) return nullptr;
    return LoadIconFile(WideString(path), ScaledForScreen(kIconSideAt96));
}

}  // namespace nubelo::win32
