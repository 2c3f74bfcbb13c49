// IDispatch::Invoke for a dual interface, served from its type information
// with every argument checked and converted before the member runs.
//
// Late-bound callers hand over whatever their language has: literals,
// references to script variables, strings of digits for numbers, odd
// VARIANTs. The type library's own Invoke passes much of that on as it is,
// so the checks are done here, once, for every class of the module:
//   - the DISPPARAMS themselves (NULL arrays with counts, named arguments
//     that name no parameter, too many or too few arguments);
//   - each argument, followed through its references (a NULL reference is a
//     type mismatch), copied and converted into a local VARIANT of the
//     parameter's base type with VariantChangeType;
//   - values that no conversion may be trusted with (a DECIMAL with an
//     impossible scale, a date or number that is not finite).
// Only then is the member called, through ITypeInfo::Invoke with fresh
// DISPPARAMS of those locals: a call that fails a check changes nothing, and
// the caller's VARIANTs are never changed or freed.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace nubelo::component {

// typeInfo describes the interface that object implements (the type
// information that GetTypeInfo hands out); object is the interface pointer
// the members are called on. The other arguments are IDispatch::Invoke's.
// Failures: E_INVALIDARG for malformed DISPPARAMS, DISP_E_MEMBERNOTFOUND,
// DISP_E_BADPARAMCOUNT for extra or missing arguments, DISP_E_PARAMNOTFOUND
// for a named argument that names no parameter, DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW for an argument that cannot become the parameter's type;
// the last three set *argumentError (when given) to the argument's index in
// params->rgvarg. Otherwise what the member returns. Never throws.
HRESULT CheckedInvoke(ITypeInfo* typeInfo, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) noexcept;

}  // namespace nubelo::component
