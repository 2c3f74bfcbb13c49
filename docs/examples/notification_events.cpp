// Nubelo.Notification from C++ with an event sink: the events arrive on this
// thread while Wait runs its message loop.
#include <windows.h>
#include <ocidl.h>
#include <cstdio>

#include "nubelo_notification.h"  // generated: INotification, DIID_NotificationEvents

// Answers NotificationEvents: Shown (1), ButtonClicked (2), Closed (3).
class Sink final : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // NotificationEvents is a dispinterface and adds no vtable slots to IDispatch, so one
        // pointer answers all three IIDs and the events come in through Invoke.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_NotificationEvents) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        // The pointer handed out is a reference of its own, which the caller gives back with
        // Release.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names can't be looked up here, so a source has to call Invoke with the numeric ids.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        // An id outside 1 to 3 prints nothing and still succeeds.
        if (id == 1) std::printf("Shown\n");
        if (id == 2) std::printf("ButtonClicked %ld\n", V_I4(&params->rgvarg[0]));
        if (id == 3) std::printf("Closed %ls\n", V_BSTR(&params->rgvarg[0]));
        return S_OK;
    }

private:
    // Starts at 1 for the reference main gets from new; main's own Release drops it.
    ULONG refs_ = 1;
};

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INotification* n = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Notification, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_INotification, reinterpret_cast<void**>(&n));
    if (SUCCEEDED(hr)) {
        IConnectionPointContainer* container = nullptr;
        IConnectionPoint* point = nullptr;
        DWORD cookie = 0;
        Sink* sink = new Sink;
        n->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        container->FindConnectionPoint(DIID_NotificationEvents, &point);
        // Advise comes before Show, so that the Shown event already finds the sink connected. The
        // cookie is what Unadvise later needs to end this connection.
        point->Advise(sink, &cookie);

        BSTR header = SysAllocString(L"Build finished");
        n->put_Header(header);  // settings are passed by value
        n->put_DisplayTimeSeconds(2);
        hr = n->Show();
        BSTR result = nullptr;
        if (SUCCEEDED(hr)) hr = n->Wait(-1, &result);  // prints Shown, then Closed AUTOCLOSE
        if (SUCCEEDED(hr)) std::printf("Result %ls\n", result);

        point->Unadvise(cookie);
        // SysFreeString accepts null, so this also holds when Show or Wait failed and result was
        // never set.
        SysFreeString(result);
        SysFreeString(header);
        sink->Release();
        point->Release();
        container->Release();
        n->Release();
    }
    CoUninitialize();
    // Each later step runs only while hr is a success, so hr still holds the first failure of
    // creating, showing or waiting.
    return SUCCEEDED(hr) ? 0 : 1;
}
