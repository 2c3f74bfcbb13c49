// IDispatch for a dual interface of the module, served from its type
// information: every class of the module answers late-bound callers the same
// way, through the checked dispatch.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <utility>

#include "component/checked_dispatch.h"
#include "platform/win32/com_ptr.h"

namespace nubelo::component {

// Interface is the dual interface (derived from IDispatch) that the class
// implements and that typeInfo describes.
template <class Interface>
class TypeInfoDispatch : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        *result = win32::ComPtr<ITypeInfo>::Share(typeInfo_.get()).release();
        return S_OK;
    }
    // The arrays, and each name in them, are checked here: the type
    // information would read through them as they come.
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                               DISPID* ids) override {
        if (count && (!names || !ids)) return E_INVALIDARG;
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        if (count == 0) return S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (!names[i]) return E_INVALIDARG;
        }
        return typeInfo_->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return CheckedInvoke(typeInfo_.get(), static_cast<Interface*>(this), id, flags, params,
                             result, exception, argumentError, help_);
    }

protected:
    // help, when given, outlives the object (a table of the class's own).
    explicit TypeInfoDispatch(win32::ComPtr<ITypeInfo> typeInfo, const ArgumentHelp* help = nullptr)
        : typeInfo_(std::move(typeInfo)), help_(help) {}
    ~TypeInfoDispatch() = default;

    win32::ComPtr<ITypeInfo> typeInfo_;
    const ArgumentHelp* help_;
};

}  // namespace nubelo::component
