/*
 * Presents one notification engine to COM clients as INotification, with its events on a
 * connection point. Create makes the event source and the engine, sets the one as the other's
 * listener and gives both to the object. Property and method calls check the calling thread before
 * they touch the engine, and run under Guarded. Where the engine refuses a call it returns an enum
 * value, which ReportOf and Fail turn into an HRESULT and an error description. Show, Wait and
 * Close can run sinks, so they hold a reference to the object meanwhile.
 */
#include "component/notification_object.h"

#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>
#include <utility>

#include "component/com_guard.h"
#include "component/notification_argument_help.h"
#include "component/notification_errors.h"
#include "component/notification_events.h"
#include "component/thread_state_slot.h"
#include "component/type_library.h"
#include "platform/win32/automation_values.h"
#include "platform/win32/win32_platform.h"
#include "popup/notification.h"

namespace nubelo::component {
namespace {

constexpr wchar_t kSource[] = L"Nubelo.Notification";
// Names the same interface that InterfaceSupportsErrorInfo answers for, so a client that checks
// will look for the description.
HRESULT Fail(HRESULT failure, const std::u16string& description) {
    return ReportError(failure, description, IID_INotification, kSource);
}

// The notification lives on the thread that created it: its popup is that
// thread's window. A call from another thread that bypassed COM's
// marshalling is refused rather than let touch it.
HRESULT CheckThread(DWORD owner) {
    return GetCurrentThreadId() == owner ? S_OK : RPC_E_WRONG_THREAD;
}

// The pointer is tested first, then the thread, and read runs last; if read throws, *out keeps its
// old value. Being noexcept, this relies on Guarded to turn exceptions into an HRESULT: one that
// got past it would end the process.
template <class T, class Read>
HRESULT Get(DWORD owner, T* out, Read read) noexcept {
    if (!out) return E_POINTER;
    NUBELO_RETURN_IF_FAILED(CheckThread(owner));
    return Guarded([&] {
        *out = read();
        return S_OK;
    });
}

// Reports nothing about the value itself: unless the thread is wrong or write throws, the answer
// is S_OK. A property that can refuse a value, as Tag does, therefore needs its own code.
template <class Write>
HRESULT Put(DWORD owner, Write write) noexcept {
    NUBELO_RETURN_IF_FAILED(CheckThread(owner));
    return Guarded([&] {
        write();
        return S_OK;
    });
}

// A text property: on the wrong thread the caller's BSTR is still cleared.
template <class Read>
HRESULT GetText(DWORD owner, BSTR* out, Read read) noexcept {
    if (out) *out = nullptr;
    NUBELO_RETURN_IF_FAILED(CheckThread(owner));
    // read runs inside the lambda, so a failure while it builds the text is caught as well. The
    // caller frees the BSTR.
    return Guarded([&] { return win32::CopyOut(read(), out); });
}

VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Copies the description, since the overload above takes a string and the report holds only a
// view.
HRESULT Fail(const ErrorReport& report) { return Fail(report.hr, std::u16string(report.description)); }

}  // namespace

NotificationObject::NotificationObject(win32::ComPtr<ITypeInfo> typeInfo,
                                       std::shared_ptr<Notification> engine,
                                       std::shared_ptr<NotificationEventSource> events)
    : TypeInfoDispatch(std::move(typeInfo), NotificationArgumentHelp()),
      engine_(std::move(engine)),
      events_(std::move(events)) {
    // The source gets a plain pointer, not a reference. The object already holds the source, so a
    // counted pointer back would be a cycle, and neither would ever be freed.
    events_->SetOwner(static_cast<INotification*>(this));
}

// The source can outlive this object. With the pointer left in place, its next event would take a
// reference to a destroyed object.
NotificationObject::~NotificationObject() {
    // The engine may go on raising events through the source after this.
    events_->SetOwner(nullptr);
}

HRESULT NotificationObject::Create(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    win32::ComPtr<ITypeInfo> typeInfo;
    NUBELO_RETURN_IF_FAILED(
        LoadModuleTypeInfo(TypeLibrary::Notification, IID_INotification, typeInfo.put()));
    auto events = std::make_shared<NotificationEventSource>();
    // The engine is built on the calling thread's state, which ties the object to this thread for
    // later calls.
    std::shared_ptr<Notification> engine =
        Notification::Create(win32::SharedDesktop(), win32::SharedToolkit(), CurrentThreadState());
    if (!engine) return E_OUTOFMEMORY;
    // Has to come before the next statement, which moves events into the object and leaves this
    // pointer null.
    engine->SetListener(events);
    return win32::HandOut(new NotificationObject(std::move(typeInfo), std::move(engine), std::move(events)), iid,
                          result);
}

// IUnknown and IDispatch are answered through INotification each time, since several bases could
// supply IUnknown and COM's identity test needs one fixed pointer. IProvideClassInfo2 extends
// IProvideClassInfo, so one cast serves both. A new interface needs its own cast to the base that
// implements it.
STDMETHODIMP NotificationObject::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_INotification) {
        *result = static_cast<INotification*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *result = static_cast<IConnectionPointContainer*>(this);
    } else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
        *result = static_cast<IProvideClassInfo2*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
        *result = static_cast<ISupportErrorInfo*>(this);
    } else {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) NotificationObject::AddRef() { return references_.AddRef(); }

STDMETHODIMP_(ULONG) NotificationObject::Release() {
    // Connection points hold references too, so the count can stay above zero after the host has
    // let go. The result is kept in a local because the members are gone after the delete.
    const ULONG left = references_.Release();
    if (left == 0) delete this;
    return left;
}

// Like the other getters, reads the engine's settings and no copy of its own, so a client sees the
// value as the engine keeps it.
STDMETHODIMP NotificationObject::get_Icon(short* value) {
    return Get(thread_, value, [&] { return engine_->Settings().Icon; });
}
STDMETHODIMP NotificationObject::put_Icon(short value) {
    return Put(thread_, [&] { engine_->SetIcon(value); });
}
STDMETHODIMP NotificationObject::get_IconFile(BSTR* value) {
    return GetText(thread_, value, [&] { return engine_->Settings().IconFile; });
}
STDMETHODIMP NotificationObject::put_IconFile(BSTR value) {
    // The BSTR is converted inside the lambda, so that an exception from the conversion is caught
    // too.
    return Put(thread_, [&] { engine_->SetIconFile(win32::TextOf(value)); });
}
STDMETHODIMP NotificationObject::get_Header(BSTR* value) {
    return GetText(thread_, value, [&] { return engine_->Settings().Header; });
}
STDMETHODIMP NotificationObject::put_Header(BSTR value) {
    return Put(thread_, [&] { engine_->SetHeader(win32::TextOf(value)); });
}
STDMETHODIMP NotificationObject::get_Body(BSTR* value) {
    return GetText(thread_, value, [&] { return engine_->Settings().Body; });
}
STDMETHODIMP NotificationObject::put_Body(BSTR value) {
    return Put(thread_, [&] { engine_->SetBody(win32::TextOf(value)); });
}
STDMETHODIMP NotificationObject::get_DisplayTimeSeconds(LONG* value) {
    return Get(thread_, value, [&] { return LONG(engine_->Settings().DisplayTimeSeconds); });
}
STDMETHODIMP NotificationObject::put_DisplayTimeSeconds(LONG value) {
    return Put(thread_, [&] { engine_->SetDisplayTimeSeconds(value); });
}
STDMETHODIMP NotificationObject::get_PopupWidth(LONG* value) {
    return Get(thread_, value, [&] { return LONG(engine_->Settings().PopupWidth); });
}
STDMETHODIMP NotificationObject::put_PopupWidth(LONG value) {
    return Put(thread_, [&] { engine_->SetPopupWidth(value); });
}
STDMETHODIMP NotificationObject::get_PopupHeight(LONG* value) {
    return Get(thread_, value, [&] { return LONG(engine_->Settings().PopupHeight); });
}
STDMETHODIMP NotificationObject::put_PopupHeight(LONG value) {
    return Put(thread_, [&] { engine_->SetPopupHeight(value); });
}
STDMETHODIMP NotificationObject::get_TransparencyLevel(short* value) {
    return Get(thread_, value, [&] { return engine_->Settings().TransparencyLevel; });
}
STDMETHODIMP NotificationObject::put_TransparencyLevel(short value) {
    return Put(thread_, [&] { engine_->SetTransparencyLevel(value); });
}
STDMETHODIMP NotificationObject::get_PauseOnHover(VARIANT_BOOL* value) {
    return Get(thread_, value, [&] { return Flag(engine_->Settings().PauseOnHover); });
}
STDMETHODIMP NotificationObject::put_PauseOnHover(VARIANT_BOOL value) {
    // Compared with VARIANT_FALSE, not VARIANT_TRUE, so that a client passing 1 instead of -1
    // still turns the property on.
    return Put(thread_, [&] { engine_->SetPauseOnHover(value != VARIANT_FALSE); });
}
STDMETHODIMP NotificationObject::get_WaitForRoom(VARIANT_BOOL* value) {
    return Get(thread_, value, [&] { return Flag(engine_->Settings().WaitForRoom); });
}
STDMETHODIMP NotificationObject::put_WaitForRoom(VARIANT_BOOL value) {
    return Put(thread_, [&] { engine_->SetWaitForRoom(value != VARIANT_FALSE); });
}
STDMETHODIMP NotificationObject::get_Progress(LONG* value) {
    return Get(thread_, value, [&] { return LONG(engine_->Settings().Progress); });
}
STDMETHODIMP NotificationObject::put_Progress(LONG value) {
    return Put(thread_, [&] { engine_->SetProgress(value); });
}
STDMETHODIMP NotificationObject::get_Priority(LONG* value) {
    return Get(thread_, value, [&] { return LONG(engine_->Settings().Priority); });
}
STDMETHODIMP NotificationObject::put_Priority(LONG value) {
    return Put(thread_, [&] { engine_->SetPriority(value); });
}
STDMETHODIMP NotificationObject::get_Sound(BSTR* value) {
    return GetText(thread_, value, [&] { return engine_->Settings().Sound; });
}
STDMETHODIMP NotificationObject::put_Sound(BSTR value) {
    return Put(thread_, [&] { engine_->SetSound(win32::TextOf(value)); });
}
STDMETHODIMP NotificationObject::get_Theme(LONG* value) {
    return Get(thread_, value, [&] { return LONG(engine_->Settings().Theme); });
}
STDMETHODIMP NotificationObject::put_Theme(LONG value) {
    return Put(thread_, [&] { engine_->SetTheme(value); });
}

STDMETHODIMP NotificationObject::get_Tag(BSTR* value) {
    return GetText(thread_, value, [&] { return engine_->Settings().Tag; });
}
// A tag that breaks the rules is refused, and the tag stays as it was.
STDMETHODIMP NotificationObject::put_Tag(BSTR value) {
    // Removes an error left on this thread by an earlier call, as this setter can fail with a
    // description of its own.
    SetErrorInfo(0, nullptr);
    NUBELO_RETURN_IF_FAILED(CheckThread(thread_));
    return Guarded([&] {
        std::u16string tag = win32::TextOf(value);
        // The tag is checked while it is still whole, before the move into the engine. TooLong,
        // for example, ends the call with E_INVALIDARG and the text from the table of tag
        // problems.
        const TagProblem problem = CheckTag(tag);
        if (problem != TagProblem::None) return Fail(ReportOf(problem));
        engine_->SetTag(std::move(tag));
        return S_OK;
    });
}

STDMETHODIMP NotificationObject::get_Result(BSTR* value) {
    return GetText(thread_, value, [&] { return engine_->Result(); });
}

STDMETHODIMP NotificationObject::get_State(BSTR* value) {
    return GetText(thread_, value, [&] { return std::u16string(StateText(engine_->State())); });
}

// Both outputs are settled early: *index is 0 from the start, and the engine writes to a local
// that is copied only on success. A call that fails with TooMany returns E_INVALIDARG and leaves
// *index at 0.
STDMETHODIMP NotificationObject::AddButton(BSTR caption, LONG* index) {
    SetErrorInfo(0, nullptr);
    if (!index) return E_POINTER;
    *index = 0;
    NUBELO_RETURN_IF_FAILED(CheckThread(thread_));
    return Guarded([&] {
        int32_t added = 0;
        const Notification::AddButtonError error = engine_->AddButton(win32::TextOf(caption), &added);
        if (error == Notification::AddButtonError::None) {
            *index = added;
            return S_OK;
        }
        return Fail(ReportOf(error));
    });
}

STDMETHODIMP NotificationObject::Show() {
    SetErrorInfo(0, nullptr);
    NUBELO_RETURN_IF_FAILED(CheckThread(thread_));
    // keepAlive is dropped when the lambda ends and may take the object with it, so nothing after
    // the Guarded call may use a member. The same holds for Wait and Close.
    return Guarded([&] {
        // Showing may run code of the host (a sink) that releases this object.
        const win32::ComPtr<INotification> keepAlive = win32::ComPtr<INotification>::Share(this);
        // The engine returns refusals as values. AlreadyShown becomes kNotValidState, which is
        // 0x8007139F, and WindowNotCreated becomes E_FAIL, each with its description.
        const Notification::ShowError error = engine_->Show();
        return error == Notification::ShowError::None ? S_OK : Fail(ReportOf(error));
    });
}

// A wait that ends before the notification has closed is no error: the call returns S_OK with an
// empty text, and only after closing does it return the engine's result.
STDMETHODIMP NotificationObject::Wait(LONG timeoutMs, BSTR* result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    NUBELO_RETURN_IF_FAILED(CheckThread(thread_));
    return Guarded([&] {
        // The loop runs the host's sinks, which may release this object.
        const win32::ComPtr<INotification> keepAlive = win32::ComPtr<INotification>::Share(this);
        const bool closed = engine_->Wait(timeoutMs);
        // engine_ is read again here, after sinks may have run; that is possible only because
        // keepAlive still holds the object that owns it.
        return win32::CopyOut(closed ? engine_->Result() : std::u16string(), result);
    });
}

STDMETHODIMP NotificationObject::Close() {
    NUBELO_RETURN_IF_FAILED(CheckThread(thread_));
    return Guarded([&] {
        // Closed is raised from inside, and its sinks may release this object.
        const win32::ComPtr<INotification> keepAlive = win32::ComPtr<INotification>::Share(this);
        engine_->Close();
        return S_OK;
    });
}

// The list takes its own reference to the point, so the local one can go on return. If the list
// cannot be made, the point goes with it.
STDMETHODIMP NotificationObject::EnumConnectionPoints(IEnumConnectionPoints** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    win32::ComPtr<IConnectionPoint> point;
    NUBELO_RETURN_IF_FAILED(CreateNotificationConnectionPoint(this, events_, point.put()));
    return CreateConnectionPointList(point.get(), result);
}

STDMETHODIMP NotificationObject::FindConnectionPoint(REFIID iid, IConnectionPoint** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    // The events' dispinterface is the only one with a connection point; asking for IID_IDispatch
    // fails as well.
    if (iid != DIID_NotificationEvents) return CONNECT_E_NOCONNECTION;
    return CreateNotificationConnectionPoint(this, events_, result);
}

STDMETHODIMP NotificationObject::GetClassInfo(ITypeInfo** result) {
    // Asks for the type information of the class, not of the interface: the class's description is
    // where a host finds which events interface is the default.
    return LoadModuleTypeInfo(TypeLibrary::Notification, CLSID_Notification, result);
}

// Gives a host the IID of the default events interface without a walk through the type
// information. That is the one kind supported; another kind gives GUID_NULL and E_INVALIDARG.
STDMETHODIMP NotificationObject::GetGUID(DWORD kind, GUID* result) {
    if (!result) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *result = GUID_NULL;
        return E_INVALIDARG;
    }
    *result = DIID_NotificationEvents;
    return S_OK;
}

STDMETHODIMP NotificationObject::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_INotification ? S_OK : S_FALSE;
}

}  // namespace nubelo::component
