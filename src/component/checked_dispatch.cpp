#include "component/checked_dispatch.h"

#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "component/com_guard.h"
#include "platform/win32/automation_values.h"
#include "platform/win32/com_ptr.h"

namespace nubelo::component {
namespace {

// A failure that belongs to one of the caller's arguments.
struct ArgumentFailure {
    HRESULT hr;
    UINT index;  // in the caller's rgvarg
};

bool IsPut(INVOKEKIND kind) { return kind == INVOKE_PROPERTYPUT || kind == INVOKE_PROPERTYPUTREF; }

// Script engines ask for "method or property get" in one call; a put asks
// for exactly its kind.
bool Answers(INVOKEKIND kind, WORD flags) {
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return (kind == INVOKE_PROPERTYPUT && (flags & DISPATCH_PROPERTYPUT)) ||
               (kind == INVOKE_PROPERTYPUTREF && (flags & DISPATCH_PROPERTYPUTREF));
    return (kind == INVOKE_FUNC && (flags & DISPATCH_METHOD)) ||
           (kind == INVOKE_PROPERTYGET && (flags & DISPATCH_PROPERTYGET));
}

// The member's description, which the caller releases.
HRESULT FindMember(ITypeInfo* typeInfo, DISPID id, WORD flags, FUNCDESC** found) {
    win32::TypeAttributes attr(typeInfo);
    if (FAILED(typeInfo->GetTypeAttr(attr.put())) || !attr) return E_UNEXPECTED;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        win32::FunctionDescription desc(typeInfo);
        if (FAILED(typeInfo->GetFuncDesc(i, desc.put())) || !desc) continue;
        if (desc->memid == id && Answers(desc->invkind, flags)) {
            *found = desc.release();
            return S_OK;
        }
    }
    return DISP_E_MEMBERNOTFOUND;
}

// The VARIANT type a parameter's value has once its pointer (for a
// by-reference parameter) is taken off: enumerations are 32-bit integers,
// aliases stand for what they name, interfaces are objects.
HRESULT ResolveType(ITypeInfo* typeInfo, const TYPEDESC& desc, VARTYPE* vt, int depth = 0) {
    if (desc.vt != VT_USERDEFINED) {
        *vt = desc.vt;
        return S_OK;
    }
    win32::ComPtr<ITypeInfo> named;
    if (depth > 8 || FAILED(typeInfo->GetRefTypeInfo(desc.hreftype, named.put()))) return DISP_E_BADVARTYPE;
    win32::TypeAttributes attr(named.get());
    if (FAILED(named->GetTypeAttr(attr.put())) || !attr) return DISP_E_BADVARTYPE;
    switch (attr->typekind) {
    case TKIND_ENUM:
        *vt = VT_I4;
        return S_OK;
    case TKIND_ALIAS:
        return ResolveType(named.get(), attr->tdescAlias, vt, depth + 1);
    case TKIND_DISPATCH:
        *vt = VT_DISPATCH;
        return S_OK;
    case TKIND_INTERFACE:
        *vt = VT_UNKNOWN;
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

struct ParameterType {
    VARTYPE base = VT_EMPTY;
    bool byReference = false;
};

HRESULT TypeOf(ITypeInfo* typeInfo, const TYPEDESC& desc, ParameterType* type) {
    const bool pointer = desc.vt == VT_PTR && desc.lptdesc;
    NUBELO_RETURN_IF_FAILED(ResolveType(typeInfo, pointer ? *desc.lptdesc : desc, &type->base));
    // An interface is a pointer by nature: only a pointer to one is a reference.
    const bool object = type->base == VT_UNKNOWN || type->base == VT_DISPATCH;
    type->byReference = pointer && !(object && desc.lptdesc->vt == VT_USERDEFINED);
    return S_OK;
}

// The value a caller's argument stands for, through its references; nullptr
// when one of them is NULL.
const VARIANT* Referenced(const VARIANT* argument) {
    for (int depth = 0; V_VT(argument) == (VT_BYREF | VT_VARIANT); ++depth) {
        if (depth > 8 || !V_VARIANTREF(argument)) return nullptr;
        argument = V_VARIANTREF(argument);
    }
    if ((V_VT(argument) & VT_BYREF) && !V_BYREF(argument)) return nullptr;
    return argument;
}

bool IsFloating(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8; }

double FloatingValue(const VARIANT& v) {
    switch (V_VT(&v)) {
    case VT_R4: return V_R4(&v);
    case VT_R8: return V_R8(&v);
    default: return V_DATE(&v);
    }
}

// Values that the conversion routines mishandle: they are refused before any
// of them sees one.
bool Convertible(const VARIANT& value, VARTYPE target) {
    if (target == VT_VARIANT) return true;
    switch (V_VT(&value)) {
    case VT_DECIMAL:
        // A scale above 28, or sign bits other than the one, is no number.
        return V_DECIMAL(&value).scale <= 28 && (V_DECIMAL(&value).sign & 0x7F) == 0;
    case VT_R4:
    case VT_R8:
        return std::isfinite(FloatingValue(value)) || IsFloating(target);
    case VT_DATE:
        return std::isfinite(FloatingValue(value));
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // Nothing: no default value to convert.
        return V_UNKNOWN(&value) != nullptr || target == VT_DISPATCH || target == VT_UNKNOWN;
    default:
        return true;
    }
}

// A positional argument that VB-style callers pass for "left out".
bool IsMissing(const VARIANT& v) { return V_VT(&v) == VT_ERROR && V_ERROR(&v) == DISP_E_PARAMNOTFOUND; }

// One parameter's local: the converted value it owns, and the descriptor of
// it that goes to the member (the value itself, or a reference to it).
struct Local {
    win32::Variant value;
    VARIANT passed{};
    UINT callerIndex = 0;
};

HRESULT ConvertArgument(const VARIANT& argument, const ParameterType& type, win32::Variant* local) {
    const VARIANT* value = Referenced(&argument);
    if (!value) return DISP_E_TYPEMISMATCH;
    win32::Variant copy;
    const HRESULT copied = VariantCopyInd(copy.get(), const_cast<VARIANT*>(value));  // only read
    if (copied == E_OUTOFMEMORY) return copied;
    if (FAILED(copied) || !Convertible(*copy.get(), type.base)) return DISP_E_TYPEMISMATCH;
    if (type.base == VT_VARIANT) return VariantCopy(local->put(), copy.get());
    const HRESULT changed = VariantChangeType(local->put(), copy.get(), 0, type.base);
    if (changed == DISP_E_OVERFLOW || changed == E_OUTOFMEMORY) return changed;
    return FAILED(changed) ? DISP_E_TYPEMISMATCH : S_OK;
}

// What the member is handed for a local: by-value parameters take the value,
// by-reference ones a reference to the local's storage.
void Describe(Local& local, const ParameterType& type) {
    VARIANT* value = local.value.get();
    if (!type.byReference) {
        local.passed = *value;  // shallow: the local keeps ownership
        return;
    }
    if (type.base == VT_VARIANT) {
        V_VT(&local.passed) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&local.passed) = value;
        return;
    }
    V_VT(&local.passed) = VT_BYREF | type.base;
    // Every scalar of a VARIANT begins at the same place in it; DECIMAL fills
    // the whole VARIANT.
    V_BYREF(&local.passed) = type.base == VT_DECIMAL ? static_cast<void*>(&V_DECIMAL(value))
                                                     : static_cast<void*>(&V_I4(value));
}

// An optional parameter that was left out: its default, or "left out" for a
// VARIANT. False when it has neither.
bool FillOmitted(const ELEMDESC& element, const ParameterType& type, Local& local) {
    const PARAMDESC& desc = element.paramdesc;
    if (!(desc.wParamFlags & PARAMFLAG_FOPT)) return false;
    if ((desc.wParamFlags & PARAMFLAG_FHASDEFAULT) && desc.pparamdescex)
        return SUCCEEDED(ConvertArgument(desc.pparamdescex->varDefaultValue, type, &local.value));
    if (type.base != VT_VARIANT) return false;
    V_VT(local.value.put()) = VT_ERROR;
    V_ERROR(local.value.get()) = DISP_E_PARAMNOTFOUND;
    return true;
}

class Call {
public:
    Call(ITypeInfo* typeInfo, const FUNCDESC& desc, const DISPPARAMS& params)
        : typeInfo_(typeInfo), desc_(desc), params_(params) {}

    // Fills every parameter's local from the caller's arguments.
    HRESULT Prepare(UINT* argumentError);
    HRESULT Invoke(void* object, VARIANT* result, EXCEPINFO* exception, UINT* argumentError);

private:
    UINT Inputs() const;
    HRESULT Assign(std::vector<int>* sources, ArgumentFailure* failure) const;
    HRESULT Fill(UINT parameter, int source, ArgumentFailure* failure);

    ITypeInfo* typeInfo_;
    const FUNCDESC& desc_;
    const DISPPARAMS& params_;
    std::deque<Local> locals_;  // stable addresses: references point into them
};

// The parameters a caller fills: all but the result.
UINT Call::Inputs() const {
    UINT count = 0;
    for (SHORT i = 0; i < desc_.cParams; ++i)
        if (!(desc_.lprgelemdescParam[i].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) ++count;
    return count;
}

// Which of the caller's arguments fills each parameter (-1: none). Named
// arguments come first in rgvarg; the positional ones follow, last first. A
// put's value is the named argument DISPID_PROPERTYPUT, for the last parameter.
HRESULT Call::Assign(std::vector<int>* sources, ArgumentFailure* failure) const {
    const UINT inputs = Inputs();
    const bool put = IsPut(desc_.invkind);
    if (put && inputs == 0) return DISP_E_BADPARAMCOUNT;
    if (params_.cArgs > inputs) return DISP_E_BADPARAMCOUNT;
    const UINT ordinary = put ? inputs - 1 : inputs;  // parameters named by position
    sources->assign(inputs, -1);
    for (UINT n = 0; n < params_.cNamedArgs; ++n) {
        const DISPID name = params_.rgdispidNamedArgs[n];
        const bool valid = name == DISPID_PROPERTYPUT ? put : name >= 0 && UINT(name) < ordinary;
        const UINT slot = name == DISPID_PROPERTYPUT ? inputs - 1 : UINT(name);
        if (!valid || (*sources)[slot] != -1) {
            *failure = {DISP_E_PARAMNOTFOUND, n};
            return failure->hr;
        }
        (*sources)[slot] = int(n);
    }
    const UINT positional = params_.cArgs - params_.cNamedArgs;
    if (positional > ordinary) return DISP_E_BADPARAMCOUNT;
    for (UINT p = 0; p < positional; ++p) {
        const UINT index = params_.cArgs - 1 - p;
        if ((*sources)[p] != -1) {
            *failure = {DISP_E_PARAMNOTFOUND, index};
            return failure->hr;
        }
        (*sources)[p] = int(index);
    }
    return S_OK;
}

HRESULT Call::Fill(UINT parameter, int source, ArgumentFailure* failure) {
    const ELEMDESC& element = desc_.lprgelemdescParam[parameter];
    ParameterType type;
    NUBELO_RETURN_IF_FAILED(TypeOf(typeInfo_, element.tdesc, &type));
    Local& local = locals_.emplace_back();
    local.callerIndex = source < 0 ? 0 : UINT(source);
    const VARIANT* argument = source < 0 ? nullptr : &params_.rgvarg[source];
    const USHORT flags = element.paramdesc.wParamFlags;
    if ((flags & PARAMFLAG_FOUT) && !(flags & PARAMFLAG_FIN)) {
        // An out parameter writes where the caller asked it to: the caller's
        // own reference of exactly the parameter's type, passed on as it is.
        if (!argument || V_VT(argument) != (VT_BYREF | type.base) || !V_BYREF(argument)) {
            *failure = {DISP_E_TYPEMISMATCH, local.callerIndex};
            return failure->hr;
        }
        local.passed = *argument;
        return S_OK;
    }
    if (!argument || IsMissing(*argument)) {
        if (!FillOmitted(element, type, local)) return DISP_E_BADPARAMCOUNT;
    } else if (const HRESULT hr = ConvertArgument(*argument, type, &local.value); FAILED(hr)) {
        if (hr == E_OUTOFMEMORY) return hr;
        *failure = {hr, local.callerIndex};
        return hr;
    }
    Describe(local, type);
    return S_OK;
}

HRESULT Call::Prepare(UINT* argumentError) {
    std::vector<int> sources;
    ArgumentFailure failure{S_OK, 0};
    HRESULT hr = Assign(&sources, &failure);
    for (UINT parameter = 0, input = 0; SUCCEEDED(hr) && parameter < UINT(desc_.cParams); ++parameter) {
        if (desc_.lprgelemdescParam[parameter].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) continue;
        hr = Fill(parameter, sources[input++], &failure);
    }
    if (FAILED(hr) && hr == failure.hr && argumentError) *argumentError = failure.index;
    return hr;
}

HRESULT Call::Invoke(void* object, VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    // Fresh DISPPARAMS: the put's value named as such and first, then the
    // positional parameters, last first.
    const bool put = IsPut(desc_.invkind);
    const UINT count = UINT(locals_.size());
    const UINT named = put ? 1 : 0;
    std::vector<VARIANT> arguments(count);
    std::vector<UINT> callerIndex(count);
    for (UINT i = 0; i < count; ++i) {
        const bool value = put && i == count - 1;
        const UINT at = value ? 0 : named + (count - named - 1 - i);
        arguments[at] = locals_[i].passed;
        callerIndex[at] = locals_[i].callerIndex;
    }
    DISPID putName = DISPID_PROPERTYPUT;
    DISPPARAMS fresh{count ? arguments.data() : nullptr, named ? &putName : nullptr, count, named};

    // The member writes into locals: its result reaches the caller only when
    // it succeeds, its exception only as DISP_E_EXCEPTION. A caller that
    // passed no EXCEPINFO is told the member's own failure instead.
    win32::Variant answer;
    EXCEPINFO raised{};
    UINT failedAt = 0;
    HRESULT hr = typeInfo_->Invoke(object, desc_.memid, WORD(desc_.invkind), &fresh, answer.get(), &raised,
                                   &failedAt);
    const bool argumentFailed = hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_PARAMNOTFOUND;
    if (argumentFailed && argumentError && failedAt < count) *argumentError = callerIndex[failedAt];
    if (hr == DISP_E_EXCEPTION && exception) {
        *exception = raised;
    } else {
        if (hr == DISP_E_EXCEPTION && raised.pfnDeferredFillIn) raised.pfnDeferredFillIn(&raised);
        if (hr == DISP_E_EXCEPTION && FAILED(raised.scode)) hr = raised.scode;
        ::SysFreeString(raised.bstrSource);
        ::SysFreeString(raised.bstrDescription);
        ::SysFreeString(raised.bstrHelpFile);
    }
    if (SUCCEEDED(hr) && result) *result = answer.release();
    return hr;
}

#ifndef CTL_E_TYPEMISMATCH
#define CTL_E_TYPEMISMATCH STD_CTL_SCODE(13)
#endif

// A type mismatch or overflow of an argument, told in the member's words.
HRESULT Explained(HRESULT failure, DISPID id, const ArgumentHelp* help, EXCEPINFO* exception) {
    if (!help || (failure != DISP_E_TYPEMISMATCH && failure != DISP_E_OVERFLOW)) return failure;
    const char16_t* takes = help->takes(id);
    if (!takes) return failure;
    const std::u16string description(takes);
    ReportError(failure, description, *help->iid, help->source);
    if (!exception) return failure;
    EXCEPINFO told{};
    told.scode = failure == DISP_E_OVERFLOW ? CTL_E_OVERFLOW : CTL_E_TYPEMISMATCH;
    told.bstrSource = ::SysAllocString(help->source);
    told.bstrDescription = win32::Bstr::Copy(description).release();
    *exception = told;
    return DISP_E_EXCEPTION;
}

HRESULT CheckParams(const DISPPARAMS* params) {
    if (!params) return E_INVALIDARG;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs && !params->rgdispidNamedArgs) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    return S_OK;
}

}  // namespace

HRESULT CheckedInvoke(ITypeInfo* typeInfo, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError,
                      const ArgumentHelp* help) noexcept {
    const HRESULT hr = [&] {
        if (!typeInfo || !object) return E_UNEXPECTED;
        NUBELO_RETURN_IF_FAILED(CheckParams(params));
        return Guarded([&] {
            FUNCDESC* desc = nullptr;
            NUBELO_RETURN_IF_FAILED(FindMember(typeInfo, id, flags, &desc));
            const win32::FunctionDescription member(typeInfo, desc);
            Call call(typeInfo, *member.get(), *params);
            if (const HRESULT prepared = call.Prepare(argumentError); FAILED(prepared))
                return Explained(prepared, id, help, exception);
            return call.Invoke(object, result, exception, argumentError);
        });
    }();
    // An out parameter: what the caller had in it is not ours to free.
    if (FAILED(hr) && result) ::VariantInit(result);
    return hr;
}

}  // namespace nubelo::component
