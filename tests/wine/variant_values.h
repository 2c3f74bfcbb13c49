// VARIANTs as a caller builds its arguments and results: a value of a type,
// and the numbers the tests pass most.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace host {

// An empty VARIANT of the type vt, for the caller to fill.
inline VARIANT Value(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = vt;
    return v;
}

inline VARIANT I4(LONG n) {
    VARIANT v = Value(VT_I4);
    V_I4(&v) = n;
    return v;
}

inline VARIANT R8(double n) {
    VARIANT v = Value(VT_R8);
    V_R8(&v) = n;
    return v;
}

}  // namespace host
