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
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                               DISPID* ids) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return typeInfo_->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return CheckedInvoke(typeInfo_.get(), static_cast<Interface*>(this), id, flags, params,
                             result, exception, argumentError);
    }

protected:
    explicit TypeInfoDispatch(win32::ComPtr<ITypeInfo> typeInfo) : typeInfo_(std::move(typeInfo)) {}
    ~TypeInfoDispatch() = default;

    win32::ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace nubelo::component
