#include "platform/win32/long_path.h"

#include <windows.h>

namespace nubelo::win32 {
namespace {

// Leaves room for a file name of 8.3 length below a folder, the limit that
// CreateDirectory and FindFirstFile keep for classic paths.
constexpr size_t kClassicLimit = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

std::wstring FullPath(const std::wstring& path) {
    DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 3 && needed > 0; ++attempt) {
        std::wstring full(needed, L'\0');
        const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
        if (written == 0) break;
        if (written < needed) {
            full.resize(written);
            return full;
        }
        needed = written;  // the current folder changed in between: try again
    }
    return {};
}

}  // namespace

std::wstring ExtendedPath(const std::wstring& path) {
    if (path.empty() || StartsWith(path, L"\\\\?\\")) return path;
    std::wstring full = FullPath(path);
    if (full.empty()) return path;
    if (full.size() < kClassicLimit) return full;
    if (StartsWith(full, L"\\\\.\\")) return full;  // a device path: leave it alone
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace nubelo::win32
