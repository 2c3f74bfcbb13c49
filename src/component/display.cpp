/*
 * Implements the late-bound popup object as a thin front over per-thread state. The setters store
 * into the calling thread's request through PutSetting, and Popup passes that same thread's state
 * to ShowPopup. Two Display objects used on one thread therefore share their settings, while a
 * call from another thread works on different ones.
 */
#include "component/display.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "component/com_guard.h"
#include "component/thread_state_slot.h"
#include "component/type_library.h"
#include "platform/win32/automation_values.h"
#include "platform/win32/win32_platform.h"
#include "popup/show_popup.h"

namespace nubelo::component {
namespace {

// Shared body of the setters: rejects a null pointer, then lets store write the pointed-to value
// into the thread's request. Both the state lookup and the store run inside Guarded, because
// copying text may throw.
template <class T, class Store>
HRESULT PutSetting(const T* value, Store store) noexcept {
    if (!value) return E_POINTER;
    return Guarded([&] {
        store(CurrentThreadState()->request, *value);
        return S_OK;
    });
}

}  // namespace

Display::Display(win32::ComPtr<ITypeInfo> typeInfo) : TypeInfoDispatch(std::move(typeInfo)) {}
Display::~Display() = default;

HRESULT Display::Create(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    win32::ComPtr<ITypeInfo> typeInfo;
    // Loaded before the object exists, so a failure here leaves nothing to destroy.
    NUBELO_RETURN_IF_FAILED(LoadDisplayTypeInfo(typeInfo.put()));
    // This new can throw; the class factory calls Create inside Guarded, which turns
    // std::bad_alloc into E_OUTOFMEMORY.
    return win32::HandOut(new Display(std::move(typeInfo)), iid, result);
}

STDMETHODIMP Display::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    // Both bases derive from IUnknown, so one fixed pointer must answer for it: COM compares
    // IUnknown pointers to tell whether two interfaces belong to the same object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID__Display) {
        *result = static_cast<_Display*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
        *result = static_cast<ISupportErrorInfo*>(this);
    } else {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Display::AddRef() { return references_.AddRef(); }

STDMETHODIMP_(ULONG) Display::Release() {
    const ULONG left = references_.Release();
    // The count was copied to a local first, since references_ is gone once the object is deleted.
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP Display::put_Icon(short* value) {
    return PutSetting(value, [](PopupRequest& r, short v) { r.Icon = v; });
}

STDMETHODIMP Display::put_Header(BSTR* value) {
    return PutSetting(value, [](PopupRequest& r, BSTR v) { r.Header = win32::TextOf(v); });
}

STDMETHODIMP Display::put_Body(BSTR* value) {
    return PutSetting(value, [](PopupRequest& r, BSTR v) { r.Body = win32::TextOf(v); });
}

STDMETHODIMP Display::put_DisplayTimeSeconds(LONG* value) {
    return PutSetting(value, [](PopupRequest& r, LONG v) { r.DisplayTimeSeconds = v; });
}

STDMETHODIMP Display::put_PopupHeight(LONG* value) {
    return PutSetting(value, [](PopupRequest& r, LONG v) { r.PopupHeight = v; });
}

STDMETHODIMP Display::put_PopupWidth(LONG* value) {
    return PutSetting(value, [](PopupRequest& r, LONG v) { r.PopupWidth = v; });
}

STDMETHODIMP Display::put_TransparencyLevel(short* value) {
    return PutSetting(value, [](PopupRequest& r, short v) { r.TransparencyLevel = v; });
}

STDMETHODIMP Display::put_ModalForm(VARIANT_BOOL* value) {
    return PutSetting(value, [](PopupRequest& r, VARIANT_BOOL v) { r.ModalForm = v; });
}

STDMETHODIMP Display::get_ClosedBy(BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return Guarded([&] {
        // The caller receives its own BSTR to free; if the copy fails, *value stays null.
        win32::Bstr copy = win32::Bstr::Copy(CurrentThreadState()->ClosedBy);
        if (!copy) return E_OUTOFMEMORY;
        *value = copy.release();
        return S_OK;
    });
}

STDMETHODIMP Display::Popup() {
    // Clears any error object left on the thread by an earlier call, so that its text is not taken
    // for this call's.
    SetErrorInfo(0, nullptr);
    return Guarded([&] {
        // A modal popup runs a message loop inside this call, and code run
        // from it may release the host's last reference to this object.
        const win32::ComPtr<_Display> keepAlive = win32::ComPtr<_Display>::Share(this);
        std::u16string error;
        if (ShowPopup(win32::SharedDesktop(), win32::SharedToolkit(), CurrentThreadState(), &error))
            return S_OK;
        // Gives the caller some text even when ShowPopup fails without filling in error.
        if (error.empty()) error = u"The popup window could not be shown.";
        return ReportError(E_FAIL, error);
    });
}

STDMETHODIMP Display::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID__Display ? S_OK : S_FALSE;
}

}  // namespace nubelo::component
