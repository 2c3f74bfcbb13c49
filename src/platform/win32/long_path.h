// File paths of any length.
#pragma once

#include <string>

namespace nubelo::win32 {

// path made absolute (relative paths count from the process's current
// folder) and, when it is too long for the classic path functions, in the
// \\?\ form that the wide file functions accept at any length. A path that
// cannot be resolved comes back unchanged.
std::wstring ExtendedPath(const std::wstring& path);

}  // namespace nubelo::win32
