// Early returns on failed HRESULTs, instead of pyramids of SUCCEEDED checks:
// the one helper of the module's COM code, above and below the window floor.
#pragma once

#include <windows.h>

// Returns the HRESULT of expr from the calling function when it failed.
#define NUBELO_RETURN_IF_FAILED(expr)                \
    do {                                             \
        const HRESULT hr_checked_ = (expr);          \
        if (FAILED(hr_checked_)) return hr_checked_; \
    } while (0)
