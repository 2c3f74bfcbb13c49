// The events of a Notification object: the sinks that hosts advise through
// its one connection point, and the engine's listener that calls them.
//
// The event source is shared between the object and the engine: the engine
// holds it until it has delivered Closed, so sinks advised on an object that
// its host has already released still hear how the notification ended. The
// source holds the module, which keeps the DLL loaded while it may still call
// a sink. A connection lasts until its Unadvise, or until the source goes
// with the object and the engine; no event is raised after Closed.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/com_ptr.h"
#include "platform/win32/module_ref.h"
#include "popup/notification.h"

namespace nubelo::component {

class NotificationEventSource final : public NotificationListener {
public:
    NotificationEventSource() = default;
    ~NotificationEventSource() override = default;
    NotificationEventSource(const NotificationEventSource&) = delete;
    NotificationEventSource& operator=(const NotificationEventSource&) = delete;

    // IConnectionPoint::Advise and Unadvise. A sink must answer the events'
    // dispinterface or IDispatch.
    HRESULT Advise(IUnknown* sink, DWORD* cookie);
    HRESULT Unadvise(DWORD cookie);

    // The object the events are about, held for the length of each event so
    // that a sink may release it from inside one; cleared by the object's
    // destructor.
    void SetOwner(IUnknown* owner) { owner_ = owner; }

    // NotificationListener: each raises the event of that name.
    void OnShown() override;
    void OnButtonClicked(int32_t index) override;
    void OnClosed(const std::u16string& result) override;

private:
    // Calls every sink advised when the event began, through a copy of the
    // list; arguments are in IDispatch order (last first).
    void Raise(DISPID id, VARIANT* arguments, UINT count);

    win32::ModuleRef module_;  // first in, last out
    std::vector<std::pair<DWORD, win32::ComPtr<IDispatch>>> sinks_;
    DWORD nextCookie_ = 1;
    bool closed_ = false;  // nothing is raised after Closed
    IUnknown* owner_ = nullptr;
};

// The object's connection point for NotificationEvents. container is the
// object that hands it out (GetConnectionPointContainer returns it).
HRESULT CreateNotificationConnectionPoint(IConnectionPointContainer* container,
                                          std::shared_ptr<NotificationEventSource> source,
                                          IConnectionPoint** result);
// An enumeration of exactly that one connection point.
HRESULT CreateConnectionPointList(IConnectionPoint* point, IEnumConnectionPoints** result);

}  // namespace nubelo::component
