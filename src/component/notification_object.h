// The Notification class: one notification per object, with settings of its
// own, its own Result and State, and events through one connection point.
//
// The object is a thin COM surface over the popup engine's Notification
// (popup/notification.h): it converts values, reports errors through
// IErrorInfo and hands the engine its event source. The engine keeps a
// shown or queued notification, and the event source, alive when the host
// lets go of the object.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <memory>

#include "component/type_info_dispatch.h"
#include "nubelo_notification.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/module_ref.h"

namespace nubelo {
class Notification;
}

namespace nubelo::component {

class NotificationEventSource;

// IDispatch is served from the type information of INotification.
class NotificationObject final : public TypeInfoDispatch<INotification>,
                                 public IConnectionPointContainer,
                                 public IProvideClassInfo2,
                                 public ISupportErrorInfo {
public:
    // The class factory's creation function.
    static HRESULT Create(REFIID iid, void** result);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** result) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // INotification
    STDMETHODIMP get_Icon(short* value) override;
    STDMETHODIMP put_Icon(short value) override;
    STDMETHODIMP get_IconFile(BSTR* value) override;
    STDMETHODIMP put_IconFile(BSTR value) override;
    STDMETHODIMP get_Header(BSTR* value) override;
    STDMETHODIMP put_Header(BSTR value) override;
    STDMETHODIMP get_Body(BSTR* value) override;
    STDMETHODIMP put_Body(BSTR value) override;
    STDMETHODIMP get_DisplayTimeSeconds(LONG* value) override;
    STDMETHODIMP put_DisplayTimeSeconds(LONG value) override;
    STDMETHODIMP get_PopupWidth(LONG* value) override;
    STDMETHODIMP put_PopupWidth(LONG value) override;
    STDMETHODIMP get_PopupHeight(LONG* value) override;
    STDMETHODIMP put_PopupHeight(LONG value) override;
    STDMETHODIMP get_TransparencyLevel(short* value) override;
    STDMETHODIMP put_TransparencyLevel(short value) override;
    STDMETHODIMP get_PauseOnHover(VARIANT_BOOL* value) override;
    STDMETHODIMP put_PauseOnHover(VARIANT_BOOL value) override;
    STDMETHODIMP get_WaitForRoom(VARIANT_BOOL* value) override;
    STDMETHODIMP put_WaitForRoom(VARIANT_BOOL value) override;
    STDMETHODIMP get_Progress(LONG* value) override;
    STDMETHODIMP put_Progress(LONG value) override;
    STDMETHODIMP get_Priority(LONG* value) override;
    STDMETHODIMP put_Priority(LONG value) override;
    STDMETHODIMP get_Sound(BSTR* value) override;
    STDMETHODIMP put_Sound(BSTR value) override;
    STDMETHODIMP get_Theme(LONG* value) override;
    STDMETHODIMP put_Theme(LONG value) override;
    STDMETHODIMP get_Tag(BSTR* value) override;
    STDMETHODIMP put_Tag(BSTR value) override;
    STDMETHODIMP get_Result(BSTR* value) override;
    STDMETHODIMP get_State(BSTR* value) override;
    STDMETHODIMP AddButton(BSTR caption, LONG* index) override;
    STDMETHODIMP Show() override;
    STDMETHODIMP Wait(LONG timeoutMs, BSTR* result) override;
    STDMETHODIMP Close() override;

    // IConnectionPointContainer: one point, for NotificationEvents.
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** result) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** result) override;

    // IProvideClassInfo2: the coclass, and NotificationEvents as its default
    // source.
    STDMETHODIMP GetClassInfo(ITypeInfo** result) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* result) override;

    // ISupportErrorInfo: INotification reports its errors through IErrorInfo.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    NotificationObject(win32::ComPtr<ITypeInfo> typeInfo, std::shared_ptr<Notification> engine,
                       std::shared_ptr<NotificationEventSource> events);
    ~NotificationObject();
    NotificationObject(const NotificationObject&) = delete;
    NotificationObject& operator=(const NotificationObject&) = delete;

    win32::ObjectReferences references_;  // first in, last out
    const DWORD thread_ = GetCurrentThreadId();  // where the engine lives
    std::shared_ptr<Notification> engine_;
    std::shared_ptr<NotificationEventSource> events_;
};

}  // namespace nubelo::component
