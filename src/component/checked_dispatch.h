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
//
// Whatever fails leaves the caller's result VT_EMPTY, and the caller's
// EXCEPINFO is written only when the call returns DISP_E_EXCEPTION.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace nubelo::component {

// What a class tells a caller whose argument could not become the type of a
// member's parameter: the member, what it takes and what it does with values
// out of its range.
struct ArgumentHelp {
    const IID* iid;          // the interface the error is reported for
    const wchar_t* source;   // the error's source: the class's ProgID
    // The sentence for member id, or nullptr when it has none.
    const char16_t* (*takes)(DISPID id);
};

// typeInfo describes the interface that object implements (the type
// information that GetTypeInfo hands out); object is the interface pointer
// the members are called on. The other arguments are IDispatch::Invoke's.
// Failures: E_INVALIDARG for malformed DISPPARAMS, DISP_E_MEMBERNOTFOUND,
// DISP_E_BADPARAMCOUNT for extra or missing arguments, DISP_E_PARAMNOTFOUND
// for a named argument that names no parameter, DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW for an argument that cannot become the parameter's type;
// the last three set *argumentError (when given) to the argument's index in
// params->rgvarg. Otherwise what the member returns. Never throws.
// With help, a type mismatch or overflow of a member that help describes is
// reported as DISP_E_EXCEPTION (when exception is given; its scode is
// CTL_E_TYPEMISMATCH or CTL_E_OVERFLOW, as scripts number them) with help's
// sentence as the description, which the thread's error object carries too.
HRESULT CheckedInvoke(ITypeInfo* typeInfo, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError,
                      const ArgumentHelp* help = nullptr) noexcept;

}  // namespace nubelo::component
