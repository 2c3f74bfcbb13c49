// What the hosts that read popups as assistive technology does share.
#pragma once

#include <windows.h>
#include <oleacc.h>

namespace host {

// Spelled out: MinGW's import library gives IID_IAccessible as a jump thunk,
// not as the GUID.
inline constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The VARIANT that names an element: CHILDID_SELF or a child from 1.
inline VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

}  // namespace host
