// No C++ exception may cross a COM boundary: every method body runs inside
// Guarded, which turns what escapes into an HRESULT.
#pragma once

#include <windows.h>

#include <new>
#include <string>

#include "platform/win32/com_result.h"

namespace nubelo::component {

template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Sets the thread's error object to description, from the given interface
// and source (by default _Display and "Nubelo.Display"), and returns failure,
// so late-bound callers see the text.
HRESULT ReportError(HRESULT failure, const std::u16string& description) noexcept;
HRESULT ReportError(HRESULT failure, const std::u16string& description, REFIID iid,
                    const wchar_t* source) noexcept;

}  // namespace nubelo::component
