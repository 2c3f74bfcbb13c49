// Registry data as the text that the installation folder is read as, and the
// wildcard test of the paths formed from it. Platform-independent, so that the
// rules are tested natively; the Win32 desktop reads the registry and the
// file system with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nubelo {

// A REG_DWORD or REG_QWORD value as the script host's registry read hands it
// over, a signed integer, turned into its decimal text: 4294967295 as a
// REG_DWORD reads "-1".
inline std::u16string RegistryNumberText(uint64_t data, bool quadWord) {
    const int64_t value = quadWord ? int64_t(data) : int64_t(int32_t(uint32_t(data)));
    // Through the magnitude as unsigned: the lowest value has no positive twin.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    std::u16string digits;
    do {
        digits.insert(digits.begin(), char16_t(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits.insert(digits.begin(), u'-');
    return digits;
}

// The "\\?\" (no parsing) and "\\.\" (device) prefixes of a Windows path.
inline size_t PathPrefixLength(std::u16string_view path) {
    if (path.size() >= 4 && path[0] == u'\\' && path[1] == u'\\' && (path[2] == u'?' || path[2] == u'.') &&
        path[3] == u'\\')
        return 4;
    return 0;
}

// Whether a path holds a wildcard that a file search would expand; the "?"
// of a "\\?\" prefix is none.
inline bool HasWildcard(std::u16string_view path) {
    return path.substr(PathPrefixLength(path)).find_first_of(u"*?") != std::u16string_view::npos;
}

}  // namespace nubelo
