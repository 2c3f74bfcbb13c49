// The Display class: the component's whole public surface.
//
// A Display object holds nothing but its type information: every put writes
// the calling thread's request, ClosedBy reads the thread's close reason, and
// Popup hands the request to a new popup window that lives on by itself.
#pragma once

#include <windows.h>

#include "component/type_info_dispatch.h"
#include "nubelo.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/module_ref.h"

namespace nubelo::component {

// IDispatch is served from the type information of _Display.
class Display final : public TypeInfoDispatch<_Display>, public ISupportErrorInfo {
public:
    // The class factory's creation function.
    static HRESULT Create(REFIID iid, void** result);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** result) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // _Display. Each put reads through its pointer and never writes to it.
    STDMETHODIMP put_Icon(short* value) override;
    STDMETHODIMP put_Header(BSTR* value) override;
    STDMETHODIMP put_Body(BSTR* value) override;
    STDMETHODIMP put_DisplayTimeSeconds(LONG* value) override;
    STDMETHODIMP put_PopupHeight(LONG* value) override;
    STDMETHODIMP put_PopupWidth(LONG* value) override;
    STDMETHODIMP put_TransparencyLevel(short* value) override;
    STDMETHODIMP put_ModalForm(VARIANT_BOOL* value) override;
    STDMETHODIMP get_ClosedBy(BSTR* value) override;
    STDMETHODIMP Popup() override;

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    explicit Display(win32::ComPtr<ITypeInfo> typeInfo);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    win32::ObjectReferences references_;
};

}  // namespace nubelo::component
