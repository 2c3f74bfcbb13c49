/*
 * Carries a notification's events to the sinks of its hosts. A host reaches a ConnectionPoint
 * directly or through a ConnectionPointList, and its Advise and Unadvise change the sink list in
 * the shared NotificationEventSource. The engine calls the source's OnShown, OnButtonClicked and
 * OnClosed; these pack their argument, if they have one, into a VARIANT, and Raise invokes the
 * sinks with DISPID 1, 2 or 3. Once OnClosed has run, Raise does nothing, while Advise and
 * Unadvise still work.
 */
#include "component/notification_events.h"

#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <new>

#include "component/com_guard.h"
#include "component/single_interface.h"
#include "nubelo_notification.h"
#include "platform/win32/automation_values.h"

namespace nubelo::component {
namespace {

// Holds a reference to its container, so the object lives at least as long as a client keeps the
// point. The sinks are in the source, not here: a cookie from one point of an object also works on
// another point of it.
class ConnectionPoint final : public SingleInterface<IConnectionPoint> {
public:
    ConnectionPoint(IConnectionPointContainer* container,
                    std::shared_ptr<NotificationEventSource> source)
        : container_(win32::ComPtr<IConnectionPointContainer>::Share(container)),
          source_(std::move(source)) {}

    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = DIID_NotificationEvents;
        return S_OK;
    }
    // The temporary's reference is passed on to the caller, who must release it.
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** result) override {
        if (!result) return E_POINTER;
        *result = win32::ComPtr<IConnectionPointContainer>::Share(container_.get()).release();
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        // Adding to the sink list may throw, and an exception must not cross a COM call.
        return Guarded([&] { return source_->Advise(sink, cookie); });
    }
    STDMETHODIMP Unadvise(DWORD cookie) override { return source_->Unadvise(cookie); }
    // Listing the connections is optional for a connection point.
    STDMETHODIMP EnumConnections(IEnumConnections** result) override {
        if (result) *result = nullptr;
        return E_NOTIMPL;
    }

private:
    win32::ComPtr<IConnectionPointContainer> container_;
    std::shared_ptr<NotificationEventSource> source_;
};

// Enumerates a single point: position_ is 0 before it and 1 after it, and takes no other value.
class ConnectionPointList final : public SingleInterface<IEnumConnectionPoints> {
public:
    ConnectionPointList(IConnectionPoint* point, ULONG position)
        : point_(win32::ComPtr<IConnectionPoint>::Share(point)), position_(position) {}

    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
        // Only a count of exactly 1 may come without fetched.
        if (!points || (count != 1 && !fetched)) return E_POINTER;
        ULONG done = 0;
        // Next(3) from the start stores one point, sets *fetched to 1 and returns S_FALSE; a call
        // after that stores none.
        if (count > 0 && position_ == 0) {
            points[0] = win32::ComPtr<IConnectionPoint>::Share(point_.get()).release();
            position_ = done = 1;
        }
        if (fetched) *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        const ULONG left = 1 - position_;
        position_ += count <= left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnectionPoints** result) override {
        // The nothrow form gives null on failure, so this needs no Guarded.
        if (!result) return E_POINTER;
        *result = new (std::nothrow) ConnectionPointList(point_.get(), position_);
        return *result ? S_OK : E_OUTOFMEMORY;
    }

private:
    win32::ComPtr<IConnectionPoint> point_;
    ULONG position_;
};

}  // namespace

HRESULT NotificationEventSource::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    win32::ComPtr<IDispatch> dispatch;
    // The second query runs only if the first failed, so a sink that answers just IDispatch still
    // connects. A dispinterface has the layout of IDispatch, which lets one pointer type serve
    // both.
    if (FAILED(sink->QueryInterface(DIID_NotificationEvents, reinterpret_cast<void**>(dispatch.put()))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put()))))
        return CONNECT_E_CANNOTCONNECT;
    // If this throws, *cookie is still 0 and no number is used up. Cookies start at 1, so 0 never
    // names a connection.
    sinks_.emplace_back(nextCookie_, std::move(dispatch));
    *cookie = nextCookie_++;
    return S_OK;
}

HRESULT NotificationEventSource::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first != cookie) continue;
        // The sink goes after it has left the list: its release may call back.
        const win32::ComPtr<IDispatch> leaving = std::move(it->second);
        sinks_.erase(it);
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

void NotificationEventSource::Raise(DISPID id, VARIANT* arguments, UINT count) {
    if (closed_) return;
    // A sink may unadvise, advise or release the object from inside its
    // event: the call runs over a copy of the list, with the object held.
    const auto copy = sinks_;
    // owner_ is null once the object is gone; the event goes out all the same, with nothing to
    // hold.
    const win32::ComPtr<IUnknown> keepAlive = win32::ComPtr<IUnknown>::Share(owner_);
    for (const auto& [cookie, sink] : copy) {
        DISPPARAMS params{arguments, nullptr, count, 0};
        // What a sink's handler fails with is its own business.
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
    }
}

void NotificationEventSource::OnShown() { Raise(1, nullptr, 0); }

void NotificationEventSource::OnButtonClicked(int32_t index) {
    // One argument array serves all sinks, so the variant has to last until Raise returns.
    win32::Variant argument;
    V_VT(argument.get()) = VT_I4;
    V_I4(argument.get()) = index;
    Raise(2, argument.get(), 1);
}

// closed_ is set after Raise and not before, because Raise returns at once when it is set and
// Closed itself would be lost.
void NotificationEventSource::OnClosed(const std::u16string& result) {
    win32::Variant argument;
    V_VT(argument.get()) = VT_BSTR;
    V_BSTR(argument.get()) = win32::Bstr::Copy(result).release();
    Raise(3, argument.get(), 1);  // a NULL BSTR, should the copy fail, reads as ""
    // Nothing more is raised; the connections stay until their Unadvise, so
    // that a host's Unadvise after Closed is the success it expects.
    closed_ = true;
}

// Takes its own share of the source, so the point can outlast the caller's.
HRESULT CreateNotificationConnectionPoint(IConnectionPointContainer* container,
                                          std::shared_ptr<NotificationEventSource> source,
                                          IConnectionPoint** result) {
    if (!result) return E_POINTER;
    *result = new (std::nothrow) ConnectionPoint(container, std::move(source));
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateConnectionPointList(IConnectionPoint* point, IEnumConnectionPoints** result) {
    if (!result) return E_POINTER;
    *result = new (std::nothrow) ConnectionPointList(point, 0);
    return *result ? S_OK : E_OUTOFMEMORY;
}

}  // namespace nubelo::component
