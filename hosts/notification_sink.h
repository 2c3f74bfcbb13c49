// An event sink for Nubelo.Notification, for the C++ hosts and tests: it
// answers NotificationEvents through IDispatch and hands each event to a
// callback, on the thread that showed the notification.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>

#include <functional>
#include <string>

#include "nubelo_notification.h"

namespace host {

// One record serves all the events: a field that the event does not use keeps its default, so a
// Shown event carries index 0 and an empty result.
struct NotificationEvent {
    DISPID id = 0;         // 1 Shown, 2 ButtonClicked, 3 Closed
    long index = 0;        // ButtonClicked's argument
    std::wstring result;   // Closed's argument
};

// Lives by its reference count and deletes itself, so it must be created with new. The handler is
// kept until then, and whatever it captures by reference must outlive the connection.
class NotificationSink final : public IDispatch {
public:
    // With answersEvents false the sink answers IDispatch alone, as script
    // engines' sinks do.
    explicit NotificationSink(std::function<void(const NotificationEvent&)> handler, bool answersEvents = true)
        : handler_(std::move(handler)), answersEvents_(answersEvents) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** result) override {
        if (!result) return E_POINTER;
        // The events interface is a dispinterface, called through IDispatch's own methods, so one
        // pointer answers all three identifiers.
        if (iid == IID_IUnknown || iid == IID_IDispatch || (answersEvents_ && iid == DIID_NotificationEvents)) {
            *result = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names are not resolved: a caller has to pass the numeric event ids straight to Invoke.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        NotificationEvent event;
        event.id = id;
        // An event with no argument, or with more than one, still reaches the handler, with the
        // defaults in place.
        if (params && params->cArgs == 1) {
            VARIANT value;
            VariantInit(&value);
            // Converting into a separate VARIANT leaves the caller's argument untouched and
            // accepts other numeric types: a VT_I2 of 3 arrives as index 3. If the conversion
            // fails, index stays 0.
            if (id == 2 && SUCCEEDED(VariantChangeType(&value, &params->rgvarg[0], 0, VT_I4)))
                event.index = V_I4(&value);
            if (id == 3 && SUCCEEDED(VariantChangeType(&value, &params->rgvarg[0], 0, VT_BSTR)))
                event.result.assign(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
            VariantClear(&value);
        }
        // Runs inside the source's call, so Invoke does not return before the handler has.
        handler_(event);
        return S_OK;
    }

    // Advises a new sink on notification; 0 when it cannot.
    static DWORD Connect(IUnknown* notification,
                         std::function<void(const NotificationEvent&)> handler) {
        IConnectionPointContainer* container = nullptr;
        if (FAILED(notification->QueryInterface(IID_IConnectionPointContainer,
                                                reinterpret_cast<void**>(&container))))
            return 0;
        IConnectionPoint* point = nullptr;
        DWORD cookie = 0;
        if (SUCCEEDED(container->FindConnectionPoint(DIID_NotificationEvents, &point))) {
            auto* sink = new NotificationSink(std::move(handler));
            // 0 is the failure value that callers test for.
            if (FAILED(point->Advise(sink, &cookie))) cookie = 0;
            // Gives up the creator's reference. After a successful Advise the connection point
            // holds its own; after a failed one this call deletes the sink.
            sink->Release();
            point->Release();
        }
        container->Release();
        return cookie;
    }
    // Takes the cookie that Connect returned; false when the connection point is not found or
    // refuses the cookie.
    static bool Disconnect(IUnknown* notification, DWORD cookie) {
        IConnectionPointContainer* container = nullptr;
        if (FAILED(notification->QueryInterface(IID_IConnectionPointContainer,
                                                reinterpret_cast<void**>(&container))))
            return false;
        IConnectionPoint* point = nullptr;
        bool done = false;
        if (SUCCEEDED(container->FindConnectionPoint(DIID_NotificationEvents, &point))) {
            done = SUCCEEDED(point->Unadvise(cookie));
            point->Release();
        }
        container->Release();
        return done;
    }

private:
    // Starts at 1 for the creator. The count is not interlocked, so AddRef and Release must not
    // run on several threads at once.
    ULONG refs_ = 1;
    std::function<void(const NotificationEvent&)> handler_;
    bool answersEvents_;
};

// A BSTR for a call, freed at the end of the statement's scope.
class Text {
public:
    // Passing the length keeps embedded nulls, and an empty string becomes a zero-length BSTR.
    explicit Text(const std::wstring& text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Text() { SysFreeString(value_); }
    // A copy would free the same BSTR a second time.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Only lends the BSTR: it is valid while this object lives, and the callee must not free it.
    BSTR get() const { return value_; }

private:
    BSTR value_;
};

// Reads a BSTR property through get and frees it; "<failed>" on failure.
template <class Object>
std::wstring ReadText(Object* object, HRESULT (STDMETHODCALLTYPE Object::*get)(BSTR*)) {
    BSTR value = nullptr;
    if (FAILED((object->*get)(&value))) return L"<failed>";
    // A null BSTR counts as an empty string, for which SysStringLen gives 0.
    std::wstring text(value ? value : L"", SysStringLen(value));
    SysFreeString(value);
    return text;
}

}  // namespace host
