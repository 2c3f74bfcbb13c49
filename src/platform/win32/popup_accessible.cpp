#include "platform/win32/popup_accessible.h"

#include <oleacc.h>

#include <new>

#include "platform/win32/automation_values.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/com_result.h"
#include "platform/win32/module_ref.h"
#include "platform/win32/system_library.h"

namespace nubelo::win32 {
namespace {

// Spelled out: MinGW's import library gives IID_IAccessible as a jump thunk,
// not as the GUID, and QueryInterface would then match nothing.
constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

constexpr char16_t kPressAction[] = u"Press";

// The accessibility library, looked up on first use and held from then on:
// a popup nobody reads never loads it.
struct Oleacc {
    using FromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using ObjectFromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    FromObject lresultFromObject = nullptr;
    ObjectFromWindow accessibleObjectFromWindow = nullptr;

    static const Oleacc& Get() {
        static const Oleacc found = [] {
            Oleacc f;
            const HMODULE library = HoldSystemLibrary(L"oleacc.dll");
            f.lresultFromObject = SystemFunction<FromObject>(library, "LresultFromObject");
            f.accessibleObjectFromWindow = SystemFunction<ObjectFromWindow>(library, "AccessibleObjectFromWindow");
            return f;
        }();
        return found;
    }
};

void SetLong(VARIANT* v, LONG value) {
    ::VariantInit(v);
    v->vt = VT_I4;
    v->lVal = value;
}

// The UI Automation core's notification event, where the system has one
// (from Windows 10 1709 on). Looked up once; the library stays loaded for the
// process, since the core keeps state of its own once it has been used.
struct UiaNotifications {
    using HostProvider = HRESULT(WINAPI*)(HWND, IUnknown**);
    using Raise = HRESULT(WINAPI*)(IUnknown*, int kind, int processing, BSTR text, BSTR activity);
    using Listening = BOOL(WINAPI*)();
    HostProvider hostProvider = nullptr;
    Raise raise = nullptr;
    Listening listening = nullptr;

    static const UiaNotifications& Get() {
        static const UiaNotifications found = [] {
            UiaNotifications f;
            const HMODULE core = HoldSystemLibrary(L"uiautomationcore.dll");
            f.hostProvider = SystemFunction<HostProvider>(core, "UiaHostProviderFromHwnd");
            f.raise = SystemFunction<Raise>(core, "UiaRaiseNotificationEvent");
            f.listening = SystemFunction<Listening>(core, "UiaClientsAreListening");
            if (f.hostProvider && f.raise) return f;
            if (core) ::FreeLibrary(core);  // nothing in it for us: not kept
            return UiaNotifications{};
        }();
        return found;
    }
};

constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingImportantAll = 0;

void RaiseUiaNotification(HWND window, const std::u16string& text) {
    const UiaNotifications& uia = UiaNotifications::Get();
    if (!uia.raise) return;
    if (uia.listening && !uia.listening()) return;
    ComPtr<IUnknown> provider;
    if (FAILED(uia.hostProvider(window, provider.put())) || !provider) return;
    const Bstr display = Bstr::Copy(text);
    const Bstr activity(::SysAllocString(L"Nubelo.Popup"));
    if (display && activity)
        uia.raise(provider.get(), kNotificationKindOther, kNotificationProcessingImportantAll, display.get(),
                  activity.get());
}

}  // namespace

// The COM object. Its children are simple elements numbered from 1, in the
// content's order of buttons. Every call but the IUnknown ones fails once
// the window has cut it off, and on any thread but the window's.
class PopupAccessible final : public IAccessible {
public:
    PopupAccessible(HWND window, const AccessibleSource& source)
        : window_(window), thread_(::GetWindowThreadProcessId(window, nullptr)), source_(&source) {}

    void Detach() { source_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != kIidAccessible) return E_NOINTERFACE;
        *out = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return references_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = references_.Release();
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: the object is read through its table of functions only.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return Usable();
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return Failed(E_NOTIMPL);
    }
    // No member is known by name: each is unknown, once the arrays are sound.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (count && (!names || !ids)) return E_INVALIDARG;
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (!names[i]) return E_INVALIDARG;
        }
        return count ? Failed(DISP_E_UNKNOWNNAME) : Usable();
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        if (result) ::VariantInit(result);
        return Failed(E_NOTIMPL);
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        NUBELO_RETURN_IF_FAILED(Usable());
        // The window's own object, which the system makes.
        const auto fromWindow = Oleacc::Get().accessibleObjectFromWindow;
        if (!fromWindow ||
            FAILED(fromWindow(window_, DWORD(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(parent))))
            return S_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        NUBELO_RETURN_IF_FAILED(Usable());
        *count = LONG(Content().buttons.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
        if (!child) return E_POINTER;
        *child = nullptr;
        NUBELO_RETURN_IF_FAILED(Usable());
        const std::optional<size_t> target = Target(id);
        if (!target || *target == 0) return E_INVALIDARG;
        return S_FALSE;  // a simple element: its parent answers for it
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
        return Text(id, name, [this](size_t child) -> const std::u16string* {
            return child == 0 ? &Content().name : &Content().buttons[child - 1].name;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
        return Text(id, value, [](size_t) -> const std::u16string* { return nullptr; });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) override {
        return Text(id, description, [this](size_t child) -> const std::u16string* {
            return child == 0 ? &Content().description : nullptr;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
        return Number(id, role, [](size_t child) -> LONG {
            return child == 0 ? ROLE_SYSTEM_ALERT : ROLE_SYSTEM_PUSHBUTTON;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
        // Never focusable: the popup takes no focus from the user's window.
        return Number(id, state, [this](size_t) -> LONG {
            return ::IsWindowVisible(window_) ? 0 : STATE_SYSTEM_INVISIBLE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override {
        return Text(id, help, [](size_t) -> const std::u16string* { return nullptr; });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return Failed(DISP_E_MEMBERNOTFOUND);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override {
        return Text(id, shortcut, [](size_t) -> const std::u16string* { return nullptr; });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        ::VariantInit(focus);  // VT_EMPTY: nothing of the popup has the focus
        NUBELO_RETURN_IF_FAILED(Usable());
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        ::VariantInit(selection);
        return Failed(DISP_E_MEMBERNOTFOUND);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
        return Text(id, action, [](size_t child) -> const std::u16string* {
            static const std::u16string press(kPressAction);
            return child == 0 ? nullptr : &press;
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return Failed(DISP_E_MEMBERNOTFOUND); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        NUBELO_RETURN_IF_FAILED(Usable());
        const std::optional<size_t> target = Target(id);
        if (!target) return E_INVALIDARG;
        const RECT r = source_->ScreenRectOf(*target == 0 ? Control::Form : Content().buttons[*target - 1].control);
        *left = r.left, *top = r.top, *width = r.right - r.left, *height = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        ::VariantInit(end);
        NUBELO_RETURN_IF_FAILED(Usable());
        const std::optional<size_t> from = Target(start);
        if (!from) return E_INVALIDARG;
        const size_t count = Content().buttons.size();
        size_t to = 0;
        if (*from == 0 && direction == NAVDIR_FIRSTCHILD) to = count ? 1 : 0;
        else if (*from == 0 && direction == NAVDIR_LASTCHILD) to = count;
        else if (*from != 0 && (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN)) to = *from < count ? *from + 1 : 0;
        else if (*from != 0 && (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP)) to = *from - 1;
        if (to == 0) return S_FALSE;
        SetLong(end, LONG(to));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* id) override {
        if (!id) return E_POINTER;
        ::VariantInit(id);
        NUBELO_RETURN_IF_FAILED(Usable());
        const POINT at{x, y};
        const RECT whole = source_->ScreenRectOf(Control::Form);
        if (!::PtInRect(&whole, at)) return S_FALSE;
        const auto& buttons = Content().buttons;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const RECT r = source_->ScreenRectOf(buttons[i].control);
            if (::PtInRect(&r, at)) return SetLong(id, LONG(i + 1)), S_OK;
        }
        SetLong(id, CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        NUBELO_RETURN_IF_FAILED(Usable());
        const std::optional<size_t> target = Target(id);
        if (!target) return E_INVALIDARG;
        if (*target == 0) return DISP_E_MEMBERNOTFOUND;
        // Through the window's own loop, as a click comes: the press runs
        // after this call has returned to its client.
        const Control control = Content().buttons[*target - 1].control;
        if (!::PostMessageW(window_, kPressControlMessage, WPARAM(control), 0)) return CO_E_OBJNOTCONNECTED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return Failed(E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return Failed(E_NOTIMPL); }

private:
    ~PopupAccessible() = default;

    HRESULT Usable() const {
        if (!source_) return CO_E_OBJNOTCONNECTED;
        if (::GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
        return S_OK;
    }
    // A call the object does not serve fails as a call on a cut-off object
    // does once the window has gone.
    HRESULT Failed(HRESULT unsupported) const {
        const HRESULT hr = Usable();
        return FAILED(hr) ? hr : unsupported;
    }

    const AccessibleContent& Content() const { return source_->CurrentAccessibleContent(); }

    // 0 for the object itself, 1.. for a child; nullopt for no such element.
    std::optional<size_t> Target(const VARIANT& id) const {
        if (id.vt != VT_I4) return std::nullopt;
        if (id.lVal == CHILDID_SELF) return 0;
        if (id.lVal < 1 || size_t(id.lVal) > Content().buttons.size()) return std::nullopt;
        return size_t(id.lVal);
    }

    // A number property of the element: pick gives it.
    template <class Pick>
    HRESULT Number(const VARIANT& id, VARIANT* out, Pick pick) const {
        if (!out) return E_POINTER;
        ::VariantInit(out);
        NUBELO_RETURN_IF_FAILED(Usable());
        const std::optional<size_t> target = Target(id);
        if (!target) return E_INVALIDARG;
        SetLong(out, pick(*target));
        return S_OK;
    }

    // A text property: pick gives the element's text, or nullptr when the
    // element has none.
    template <class Pick>
    HRESULT Text(const VARIANT& id, BSTR* out, Pick pick) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        NUBELO_RETURN_IF_FAILED(Usable());
        const std::optional<size_t> target = Target(id);
        if (!target) return E_INVALIDARG;
        const std::u16string* text = pick(*target);
        if (!text) return DISP_E_MEMBERNOTFOUND;
        *out = Bstr::Copy(*text).release();
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    ObjectReferences references_;
    const HWND window_;
    const DWORD thread_;
    const AccessibleSource* source_;
};

PopupAccessibility::PopupAccessibility(HWND window, const AccessibleSource& source)
    : window_(window), source_(source) {}

PopupAccessibility::~PopupAccessibility() { Disconnect(); }

std::optional<LRESULT> PopupAccessibility::OnGetObject(WPARAM wParam, LPARAM lParam) {
    // The object id travels in the low 32 bits, sign-extended or not.
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !window_) return std::nullopt;
    const auto fromObject = Oleacc::Get().lresultFromObject;
    if (!fromObject) return std::nullopt;
    if (!object_) object_ = new (std::nothrow) PopupAccessible(window_, source_);
    if (!object_) return std::nullopt;
    const LRESULT answer = fromObject(kIidAccessible, wParam, static_cast<IAccessible*>(object_));
    // Without COM on this thread there is nothing to hand out; the system's
    // own object answers instead.
    if (FAILED(static_cast<HRESULT>(answer))) return std::nullopt;
    return answer;
}

void PopupAccessibility::Announce(const std::u16string& text) {
    if (!window_) return;
    ::NotifyWinEvent(EVENT_SYSTEM_ALERT, window_, OBJID_CLIENT, CHILDID_SELF);
    RaiseUiaNotification(window_, text);
}

void PopupAccessibility::NotifyChange(AccessibleChange change) {
    if (!window_) return;
    const DWORD event = change == AccessibleChange::Name ? EVENT_OBJECT_NAMECHANGE : EVENT_OBJECT_DESCRIPTIONCHANGE;
    ::NotifyWinEvent(event, window_, OBJID_CLIENT, CHILDID_SELF);
}

void PopupAccessibility::Disconnect() {
    window_ = nullptr;
    PopupAccessible* object = object_;
    object_ = nullptr;
    if (!object) return;
    object->Detach();
    // Drops the references that clients in other apartments hold through
    // their stubs: their next call fails with RPC_E_DISCONNECTED.
    ::CoDisconnectObject(static_cast<IAccessible*>(object), 0);
    object->Release();
}

}  // namespace nubelo::win32
