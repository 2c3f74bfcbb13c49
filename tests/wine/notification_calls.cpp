// Calls through the vtable of INotification as C++ hosts make them: bad
// input as a careless host would hand it over, the errors and their
// descriptions, the events and their order (sinks that unadvise or release
// the object from inside an event), a notification whose host let go of it,
// and what 300 notifications leave behind. Each case prints "ok" or
// "not ok"; the exit code counts the failures.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>
#include <psapi.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo_notification.h"

namespace {

// Check alone raises this count; main turns a nonzero count into exit code 1, so the code tells
// that something failed and the last printed line tells how often.
int g_failures = 0;

// A failed check is counted and the case goes on, so code after a Check must itself cope with what
// was just found wrong. Cases that cannot continue return the Check's call, which leaves the
// function at that point.
void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

// The one reference returned belongs to the caller, who must Release it. Both ways of failing end
// in nullptr: an unknown ProgID returns early, and CoCreateInstance sets its out-pointer to NULL
// when it fails, which is why its HRESULT is not looked at.
INotification* Create() {
    INotification* n = nullptr;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Nubelo.Notification", &clsid))) return nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INotification,
                     reinterpret_cast<void**>(&n));
    return n;
}

std::wstring State(INotification* n) { return host::ReadText(n, &INotification::get_State); }
std::wstring Result(INotification* n) { return host::ReadText(n, &INotification::get_Result); }


// With several popups on screen this is simply the first tagged one the list gives. A case that
// means its own popup by this therefore needs the popups of earlier cases to be gone.
HWND OwnPopup() {
    for (HWND w : host::ThreadVisibleWindows())
        if (host::IsTagged(w)) return w;
    return nullptr;
}


// Asks for the result without waiting: the text is empty while there is none. "<failed>" keeps a
// failing call apart from that, since an empty string is what several checks hope to see.
std::wstring Wait0(INotification* n) {
    BSTR result = nullptr;
    if (FAILED(n->Wait(0, &result))) return L"<failed>";
    // Built from pointer and length, so NULs inside the text survive. A NULL BSTR is a valid empty
    // string: SysStringLen gives 0 for it, and L"" stands in for the pointer.
    std::wstring text(result ? result : L"", SysStringLen(result));
    SysFreeString(result);
    return text;
}

// Every getter and AddButton, Wait with a NULL out-pointer: E_POINTER.
void NullPointers(INotification* n) {
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer. A row that needs a local variable would not compile.
    struct Case {
        const char* name;
        HRESULT (*call)(INotification*);
    };
    const Case cases[] = {
        {"Icon", [](INotification* x) { return x->get_Icon(nullptr); }},
        {"IconFile", [](INotification* x) { return x->get_IconFile(nullptr); }},
        {"Header", [](INotification* x) { return x->get_Header(nullptr); }},
        {"Body", [](INotification* x) { return x->get_Body(nullptr); }},
        {"DisplayTimeSeconds", [](INotification* x) { return x->get_DisplayTimeSeconds(nullptr); }},
        {"PopupWidth", [](INotification* x) { return x->get_PopupWidth(nullptr); }},
        {"PopupHeight", [](INotification* x) { return x->get_PopupHeight(nullptr); }},
        {"TransparencyLevel", [](INotification* x) { return x->get_TransparencyLevel(nullptr); }},
        {"PauseOnHover", [](INotification* x) { return x->get_PauseOnHover(nullptr); }},
        {"WaitForRoom", [](INotification* x) { return x->get_WaitForRoom(nullptr); }},
        {"Progress", [](INotification* x) { return x->get_Progress(nullptr); }},
        {"Result", [](INotification* x) { return x->get_Result(nullptr); }},
        {"State", [](INotification* x) { return x->get_State(nullptr); }},
        {"AddButton's index", [](INotification* x) {
             // The caption is not empty, because AddButton("") fails for another reason,
             // E_INVALIDARG. The refused call must also add nothing: Buttons later uses the same
             // object and expects its first button to get number 1.
             const host::Text caption(L"A");
             return x->AddButton(caption.get(), nullptr);
         }},
        {"Wait's result", [](INotification* x) { return x->Wait(0, nullptr); }},
    };
    for (const Case& c : cases)
        Check(c.call(n) == E_POINTER, std::string(c.name) + " with a NULL out-pointer is E_POINTER");
}

// Needs an object no other case has written to, so it runs before Values and Buttons. Each
// variable starts with something other than the expected default, for example Progress at 0 where
// -1 is expected, so a getter that fails or writes nothing is noticed.
void Defaults(INotification* n) {
    short icon = -1, transparency = -1;
    LONG seconds = -1, width = -1, height = -1, progress = 0;
    VARIANT_BOOL pause = 0, room = -1;
    n->get_Icon(&icon);
    n->get_TransparencyLevel(&transparency);
    n->get_DisplayTimeSeconds(&seconds);
    n->get_PopupWidth(&width);
    n->get_PopupHeight(&height);
    n->get_Progress(&progress);
    n->get_PauseOnHover(&pause);
    n->get_WaitForRoom(&room);
    Check(icon == 0 && transparency == 0 && seconds == 0 && width == 0 && height == 0,
          "the numeric settings start at 0");
    Check(progress == -1, "Progress starts at -1 (no bar)");
    Check(pause == VARIANT_TRUE && room == VARIANT_FALSE,
          "PauseOnHover starts True, WaitForRoom False");
    Check(State(n) == L"new" && Result(n).empty(), "a new notification is \"new\" with no result");
}

void Values(INotification* n) {
    struct Case {
        LONG put, expected;
    };
    // Progress is held to the range -1 to 100, where -1 means no bar: 101 and LONG_MAX come back
    // as 100, -2 and LONG_MIN as -1. The ends themselves, -1, 0 and 100, pass unchanged.
    const Case cases[] = {{-1, -1}, {0, 0}, {55, 55}, {100, 100}, {101, 100}, {LONG_MAX, 100},
                          {-2, -1}, {LONG_MIN, -1}};
    for (const Case& c : cases) {
        // 12345 lies outside the range Progress can have, so a get that leaves the variable alone
        // cannot pass for a right answer, nor can the value of the previous round.
        LONG got = 12345;
        n->put_Progress(c.put);
        n->get_Progress(&got);
        Check(got == c.expected, "Progress " + std::to_string(c.put) + " reads back " +
                                     std::to_string(c.expected));
    }
    // The object goes on to further cases, ShowTwice among them; it leaves here without a bar
    // whatever the last row of the table was.
    n->put_Progress(-1);
    Check(n->put_Header(nullptr) == S_OK && n->put_Body(nullptr) == S_OK &&
              n->put_IconFile(nullptr) == S_OK,
          "NULL BSTRs are taken");
    Check(host::ReadText(n, &INotification::get_Header).empty() &&
              host::ReadText(n, &INotification::get_IconFile).empty(),
          "and read back empty");
    // Accented Latin letters, a symbol and two Chinese characters: no single ANSI code page is
    // likely to hold them together, so a conversion to bytes on the way would show in the
    // comparison.
    const std::wstring unicode = L"\u00dcn\u00efc\u00f8d\u00e9 \u2603 \u6f22\u5b57";
    const host::Text text(unicode);
    n->put_Header(text.get());
    Check(host::ReadText(n, &INotification::get_Header) == unicode, "a Unicode Header reads back whole");
}

void Buttons(INotification* n) {
    const host::Text empty(L""), a(L"One"), b(L"Two"), c(L"Three"), d(L"Four");
    LONG index = -1;
    // Clears the thread's error object. The description read after the next call must then have
    // been set by that call and cannot be left over from an earlier failure.
    SetErrorInfo(0, nullptr);
    Check(n->AddButton(empty.get(), &index) == E_INVALIDARG, "AddButton(\"\") is E_INVALIDARG");
    Check(!host::ErrorInfoText().empty(), "with a description through IErrorInfo");
    Check(n->AddButton(nullptr, &index) == E_INVALIDARG, "AddButton(NULL) is E_INVALIDARG");
    // Numbers count from 1. Before these, AddButton has failed three times on this object, once in
    // NullPointers and twice above; had one of those calls kept its button, the first number here
    // would be 2 or more.
    LONG first = 0, second = 0, third = 0;
    Check(n->AddButton(a.get(), &first) == S_OK && n->AddButton(b.get(), &second) == S_OK &&
              n->AddButton(c.get(), &third) == S_OK,
          "three buttons are added");
    Check(first == 1 && second == 2 && third == 3, "numbered 1, 2 and 3: nothing was added by the failures");
    SetErrorInfo(0, nullptr);
    Check(n->AddButton(d.get(), &index) == E_INVALIDARG, "a fourth AddButton is E_INVALIDARG");
    Check(!host::ErrorInfoText().empty(), "with a description through IErrorInfo");
}

// Show on a shown notification fails and leaves its popup as it stands.
void ShowTwice(INotification* n) {
    LONG seconds = 0;
    // A display time of 0 sets no limit, so the popup stands until Close and the result at the end
    // is CLOSED, not AUTOCLOSE.
    n->put_DisplayTimeSeconds(seconds);
    Check(Wait0(n).empty(), "Wait on a new notification returns \"\" at once");
    Check(n->Close() == S_OK && State(n) == L"new", "Close on a new notification does nothing");
    Check(n->Show() == S_OK, "Show succeeds");
    Check(State(n) == L"shown", "and the state is \"shown\"");
    HWND popup = nullptr;
    // The condition stores the window it finds in popup, so the last poll leaves it for the code
    // below. The && keeps IsSettled from being asked about a null window. Only a settled popup has
    // a fixed place, which the comparison of the two rectangles depends on.
    Check(host::PumpUntil(30000, [&] { return (popup = OwnPopup()) && host::IsSettled(popup); }),
          "its popup settles");
    RECT before{}, after{};
    GetWindowRect(popup, &before);
    const std::wstring title = host::TitleOf(popup);
    SetErrorInfo(0, nullptr);
    const HRESULT again = n->Show();
    Check(FAILED(again), "Show on a shown notification fails");
    Check(!host::ErrorInfoText().empty(), "with a description through IErrorInfo");
    const host::Text caption(L"Late");
    LONG index = 0;
    SetErrorInfo(0, nullptr);
    Check(FAILED(n->AddButton(caption.get(), &index)), "AddButton after Show fails");
    Check(!host::ErrorInfoText().empty(), "with a description through IErrorInfo");
    // Gives the refused Show and AddButton time to have an effect: a second slide-in or a new
    // layout would need messages to be dispatched before it could be seen in the second rectangle.
    host::PumpFor(300);
    GetWindowRect(popup, &after);
    Check(IsWindow(popup) && host::TitleOf(popup) == title && EqualRect(&before, &after),
          "the popup on screen keeps its window, title and place");
    Check(n->Close() == S_OK, "Close succeeds");
    // No messages are pumped between Close and this check, so the window must have been destroyed
    // within Close itself and not by a message still waiting in the queue.
    Check(!IsWindow(popup) && State(n) == L"closed" && Result(n) == L"CLOSED",
          "and when it returns the popup is gone, the state \"closed\", the result \"CLOSED\"");
    Check(FAILED(n->Show()) && !host::ErrorInfoText().empty(), "Show on a closed notification fails with a description");
    Check(n->Close() == S_OK && Result(n) == L"CLOSED", "Close on a closed notification does nothing");
}


// A timed notification's events in order: Shown once it has slid in, then
// Closed("AUTOCLOSE") as the last; nothing after it. A second sink that
// unadvises itself inside Shown hears nothing more, and a third that
// releases the host's last reference inside Closed does no harm.
void Events() {
    INotification* n = Create();
    if (!n) return Check(false, "a notification is created for the events");
    std::vector<std::wstring> heard;
    // Makes a handler that notes events under a sink's name. It keeps a reference to heard, so the
    // vector must outlive every event, and a copy of the pointer who, which is fine for the string
    // literals passed here.
    auto record = [&](const wchar_t* who) {
        return [&heard, who](const host::NotificationEvent& e) {
            // The event's id is the index: 1 Shown, 2 ButtonClicked, 3 Closed; ids from 4 up fall
            // back to the empty name. Sink "a" hearing event 3 with the result AUTOCLOSE thus
            // notes "a:ClosedAUTOCLOSE".
            const wchar_t* names[] = {L"", L"Shown", L"ButtonClicked", L"Closed"};
            heard.push_back(std::wstring(who) + L":" + names[e.id < 4 ? e.id : 0] + e.result);
        };
    };
    host::NotificationSink::Connect(n, record(L"a"));
    // The sink needs its own cookie, which exists only once Connect has returned. Capturing the
    // variable by reference solves this: it is filled before Show, and the handler reads it no
    // sooner than in Shown.
    DWORD leaving = 0;
    leaving = host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) {
        heard.push_back(L"b:" + std::to_wstring(e.id));
        if (e.id == 1) host::NotificationSink::Disconnect(n, leaving);
    });
    // AddRef gives held a reference of its own beside the one in n. The sink gives it back inside
    // Closed and sets held to null, so it cannot be released twice; n stays valid for the Close
    // and Release at the end.
    INotification* held = n;
    n->AddRef();
    host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) {
        if (e.id == 3 && held) {
            held->Release();
            held = nullptr;
        }
    });
    const host::Text header(L"Events");
    n->put_Header(header.get());
    n->put_DisplayTimeSeconds(1);
    n->put_PauseOnHover(VARIANT_FALSE);  // wherever the test's pointer rests
    Check(leaving != 0 && n->Show() == S_OK, "three sinks are advised and Show succeeds");
    Check(Wait0(n) == L"", "Wait(0) on a shown notification returns \"\"");
    BSTR result = nullptr;
    // 60,000 ms is only the upper limit. With a display time of one second Wait comes back much
    // earlier, and AUTOCLOSE tells that the time ran out and nothing else ended the notification.
    Check(SUCCEEDED(n->Wait(60000, &result)) && result && std::wstring(result) == L"AUTOCLOSE",
          "Wait returns AUTOCLOSE once its time has run out");
    SysFreeString(result);
    // Leaves time for a surplus event to arrive, so that it would be in the list before the
    // comparison.
    host::PumpFor(200);
    // Sinks are called in the order they were advised, "a" before "b". "b" notes bare ids and has
    // its 1 but no 3, since it unadvised itself in Shown; the third sink notes nothing. That "a"
    // still hears Closed shows that removing "b" in the middle of an event did not disturb the
    // others.
    const std::vector<std::wstring> expected = {L"a:Shown", L"b:1", L"a:ClosedAUTOCLOSE"};
    Check(heard == expected, "the events come in order: Shown, then Closed(\"AUTOCLOSE\"); the "
                             "sink that unadvised in Shown hears nothing more");
    Check(held == nullptr, "a sink released the host's reference inside Closed");
    Check(n->Close() == S_OK && heard.size() == expected.size(), "no event comes after Closed");
    n->Release();
}

// The connection point's bookkeeping around Closed: a sink that answers the
// events' interface and one that answers IDispatch alone are both taken, an
// object that answers neither is refused; each connection lasts until its
// Unadvise, which succeeds after Closed; nothing is raised after Closed, not
// even to a sink advised then.
void Connections() {
    INotification* n = Create();
    if (!n) return Check(false, "a notification is created for its connections");
    // Container and point each hold a reference that must be given back on both ways out: at the
    // end, and in the early return, where the container may exist without the point.
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    n->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (container) container->FindConnectionPoint(DIID_NotificationEvents, &point);
    if (!point) {
        if (container) container->Release();
        n->Release();
        return Check(false, "the connection point is found");
    }
    std::vector<std::wstring> heard;
    // The local reference is dropped right after Advise, so an accepted sink lives on only through
    // the connection, and a refused one goes away here. With answersEvents false the sink answers
    // IDispatch but not the events' own interface.
    auto advise = [&](const wchar_t* who, bool answersEvents, DWORD* cookie) {
        auto* sink = new host::NotificationSink(
            [&heard, who](const host::NotificationEvent& e) { heard.push_back(who + std::to_wstring(e.id)); },
            answersEvents);
        const HRESULT hr = point->Advise(sink, cookie);
        sink->Release();
        return hr;
    };
    // refused starts at 7 so that the 0 expected later must have been written by the failing
    // Advise.
    DWORD typed = 0, plain = 0, late = 0, refused = 7;
    Check(advise(L"typed:", true, &typed) == S_OK && advise(L"plain:", false, &plain) == S_OK && typed != plain,
          "a sink of NotificationEvents and a sink of IDispatch alone are both advised");
    IUnknown* neither = nullptr;
    // A bind context is a ready-made COM object with neither interface. IBindCtx derives from
    // IUnknown, so the pointer can be used as an IUnknown afterwards.
    CreateBindCtx(0, reinterpret_cast<IBindCtx**>(&neither));  // an object that is no sink
    Check(neither && point->Advise(neither, &refused) == CONNECT_E_CANNOTCONNECT && refused == 0,
          "an object that answers neither is refused with CONNECT_E_CANNOTCONNECT");
    if (neither) neither->Release();

    n->put_DisplayTimeSeconds(1);
    n->put_PauseOnHover(VARIANT_FALSE);
    BSTR result = nullptr;
    Check(n->Show() == S_OK && SUCCEEDED(n->Wait(60000, &result)) && result && std::wstring(result) == L"AUTOCLOSE",
          "the notification shows and closes by itself");
    SysFreeString(result);
    // Each event reaches both sinks, in the order they were advised, before the next one is
    // raised: 1 is Shown, 3 is Closed.
    const std::vector<std::wstring> expected = {L"typed:1", L"plain:1", L"typed:3", L"plain:3"};
    Check(heard == expected, "both sinks hear Shown and Closed");
    Check(advise(L"late:", true, &late) == S_OK, "a sink can still be advised after Closed");
    n->Close();
    host::PumpFor(100);
    Check(heard == expected, "no event comes after Closed, to old sinks or new");
    Check(point->Unadvise(typed) == S_OK && point->Unadvise(plain) == S_OK && point->Unadvise(late) == S_OK,
          "Unadvise after Closed succeeds for every connection");
    // The cookie in typed was valid until the check just above removed it, so this second Unadvise
    // meets an entry that is gone. 0 stands for no connection and is never handed out as a cookie.
    Check(point->Unadvise(typed) == CONNECT_E_NOCONNECTION && point->Unadvise(0) == CONNECT_E_NOCONNECTION,
          "a cookie that is gone, or was never given, is CONNECT_E_NOCONNECTION");
    point->Release();
    container->Release();
    n->Release();
}

// The host lets go of a shown notification: it lives out its life, and the
// advised sink hears Closed when another program closes it.
void Released() {
    INotification* n = Create();
    if (!n) return Check(false, "a notification is created to be released");
    std::wstring closedWith;
    host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) {
        if (e.id == 3) closedWith = e.result;
    });
    const host::Text header(L"Released");
    n->put_Header(header.get());
    Check(n->Show() == S_OK, "Show succeeds");
    // From here on n must not be touched: this was the host's only reference. What still can be
    // observed is the popup on screen and the events the sink writes to closedWith.
    n->Release();
    // Asks COM to unload servers that say they are no longer in use. A server that forgot its
    // popup when counting would be unloaded here, and the window's code would vanish under the
    // messages pumped next.
    CoFreeUnusedLibraries();
    HWND popup = nullptr;
    Check(host::PumpUntil(30000, [&] { return (popup = OwnPopup()) && host::IsSettled(popup); }),
          "its popup settles after the last reference has gone");
    // A WM_CLOSE from outside ends the notification as EVICTED, while the host's own Close gives
    // CLOSED. The result therefore shows which way it went.
    PostMessageW(popup, WM_CLOSE, 0, 0);
    Check(host::PumpUntil(30000, [&] { return !closedWith.empty(); }) && closedWith == L"EVICTED",
          "closed from outside, the sink still hears Closed(\"EVICTED\")");
}

// A queued notification whose host let go of it still shows once there is
// room, and its sink hears how it ended; Close on a queued one ends it
// without a popup.
void ReleasedWhileQueued() {
    // No display time is set, so these four stay up until they are closed and keep the column full
    // for as long as the queued ones are looked at.
    std::vector<INotification*> standing;
    for (int i = 0; i < 4; ++i) {
        INotification* s = Create();
        if (!s || s->Show() != S_OK) return Check(false, "four notifications stand in the column");
        standing.push_back(s);
    }
    host::PumpUntil(30000, [] {
        // Each term is a bool that adds 0 or 1, so the sum is the number of tagged popups that
        // have finished sliding in.
        size_t settled = 0;
        for (HWND w : host::ThreadVisibleWindows()) settled += host::IsTagged(w) && host::IsSettled(w);
        return settled >= 4;
    });
    INotification* closing = Create();
    closing->put_WaitForRoom(VARIANT_TRUE);
    Check(closing->Show() == S_OK && State(closing) == L"queued", "with four standing, WaitForRoom queues it");
    Check(closing->Close() == S_OK && State(closing) == L"closed" && Result(closing) == L"CLOSED",
          "Close ends a queued notification with CLOSED");
    closing->Release();

    INotification* n = Create();
    std::wstring closedWith;
    bool shown = false;
    host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) {
        if (e.id == 1) shown = true;
        if (e.id == 3) closedWith = e.result;
    });
    const host::Text header(L"Queued, released");
    n->put_Header(header.get());
    n->put_WaitForRoom(VARIANT_TRUE);
    Check(n->Show() == S_OK && State(n) == L"queued", "a second one is queued");
    // Released while still queued, so there is not even a window to be seen; the two variables the
    // sink writes, shown and closedWith, are the only way left to follow it.
    n->Release();
    CoFreeUnusedLibraries();
    host::PumpFor(300);
    Check(!shown, "and shows nothing while four stand");
    // Frees one place in the column. The pointer stays in the vector with its reference, so the
    // loop at the end can treat all four alike; a second Close on a closed notification does
    // nothing.
    standing.front()->Close();
    Check(host::PumpUntil(30000, [&] { return shown; }), "released, it shows once one of the four has closed");
    // The released notification has no pointer to close it by, so every tagged popup gets the
    // message, the three still standing included. Only the sink of the released one writes to
    // closedWith.
    for (HWND w : host::ThreadVisibleWindows())
        if (host::IsTagged(w)) PostMessageW(w, WM_CLOSE, 0, 0);
    Check(host::PumpUntil(30000, [&] { return !closedWith.empty(); }) && closedWith == L"EVICTED",
          "and its sink hears Closed(\"EVICTED\") when it is closed from outside");
    for (INotification* s : standing) {
        s->Close();
        s->Release();
    }
}

// 1 MiB texts with NULs inside, as with Display.
void HugeStrings() {
    INotification* n = Create();
    if (!n) return Check(false, "a notification is created for huge texts");
    // Index 0 is the first to become NUL, then 997, 1994 and so on. Code that read the text as a
    // NUL-terminated string would find it empty, so reading it back equal shows that the length is
    // carried along the whole way.
    std::wstring big(1 << 20, L'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = L'\0';
    const host::Text huge(big);
    Check(n->put_Header(huge.get()) == S_OK && n->put_Body(huge.get()) == S_OK,
          "1 MiB Header and Body with embedded NULs are taken");
    Check(host::ReadText(n, &INotification::get_Body) == big, "and read back whole");
    n->put_DisplayTimeSeconds(1);
    Check(n->Show() == S_OK, "Show with the 1 MiB texts succeeds");
    Check(Wait0(n).empty() && OwnPopup() != nullptr, "and a popup is shown");
    n->Close();
    n->Release();
}

// Texts that broke the face: 1 MiB of words, only ampersands, only
// combining marks, a caption of 10,000 characters. Each gives a window
// within the work area that slides in and closes on time.
void BadTexts() {
    // Grows by five characters a round and stops at 1,048,580, the first multiple of 5 that is not
    // below 1 << 20.
    std::wstring words;
    while (words.size() < (1u << 20)) words += L"word ";
    struct Case {
        const char* name;
        std::wstring header, body, caption;
    } cases[] = {
        {"1 MiB of words", words, words, L""},
        {"only ampersands", std::wstring(100000, L'&'), std::wstring(100000, L'&'), std::wstring(5000, L'&')},
        {"only combining marks", std::wstring(100000, L'\x0301'), std::wstring(100000, L'\x0301'), L""},
        {"a caption of 10,000 characters", L"Header", L"Body", std::wstring(10000, L'c')},
    };
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (const Case& c : cases) {
        INotification* n = Create();
        if (!n) return Check(false, std::string(c.name) + ": a notification is created");
        const host::Text header(c.header), body(c.body), caption(c.caption);
        n->put_Header(header.get());
        n->put_Body(body.get());
        LONG index = 0;
        // AddButton refuses an empty caption, so the rows without one show a notification with no
        // button.
        if (!c.caption.empty()) n->AddButton(caption.get(), &index);
        n->put_DisplayTimeSeconds(1);
        // Taken before Show, so the time covers laying out the text, which is what these inputs
        // make slow, as well as the slide-in and the second on display.
        const DWORD started = GetTickCount();
        Check(n->Show() == S_OK, std::string(c.name) + ": Show succeeds");
        HWND popup = nullptr;
        const bool settled = host::PumpUntil(30000, [&] { return (popup = OwnPopup()) && host::IsSettled(popup); });
        RECT r{};
        // If no popup came, r stays all zeros and the check below fails through settled, without a
        // call on a null window.
        if (popup) GetWindowRect(popup, &r);
        Check(settled && r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom,
              std::string(c.name) + ": the popup slides in within the work area");
        BSTR result = nullptr;
        const bool waited = SUCCEEDED(n->Wait(30000, &result));
        const std::wstring got(result ? result : L"", SysStringLen(result));
        SysFreeString(result);
        // Unsigned subtraction gives the right span even if the tick count wraps to 0 in between.
        // The limit checked is 20,000 ms, tighter than the 30,000 ms Wait allows, so a
        // notification that closes but takes too long fails as well.
        const DWORD took = GetTickCount() - started;
        host::Line("# %s: %ld x %ld pixels, closed after %lu ms", c.name, r.right - r.left, r.bottom - r.top,
                   static_cast<unsigned long>(took));
        Check(waited && got == L"AUTOCLOSE" && took < 20000, std::string(c.name) + ": and closes on time");
        n->Release();
    }
}

// The window's client pixels as they stand, read through its device context.
std::vector<COLORREF> ClientPixels(HWND window, SIZE& size) {
    // size is set even when the copy fails; the vector is then empty. Differing skips pixels that
    // either side lacks, so an empty capture shows up there as no difference.
    RECT client{};
    GetClientRect(window, &client);
    size = {client.right, client.bottom};
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    // The negative height asks for rows from the top down, so pixel (x, y) is at y * width + x,
    // the index Differing uses. At 32 bits a pixel the rows have no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
        // GDI may hold drawing calls back in a batch. The bitmap's memory is read directly below,
        // so the BitBlt must be finished first.
        GdiFlush();
        // COLORREF serves here only as a 32-bit unit to compare. A DIB stores blue in the lowest
        // byte, where a COLORREF has red, so GetRValue and its like would give the wrong channel.
        const auto* p = static_cast<const COLORREF*>(bits);
        pixels.assign(p, p + size_t(size.cx) * size_t(size.cy));
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back in before DeleteObject.
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixels;
}

// The smallest rectangle that holds every pixel where a and b differ (empty
// when none does).
RECT Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, SIZE size) {
    // Starts inside out, so the first differing pixel sets all four sides through min and max. If
    // left is still LONG_MAX at the end, no pixel differed.
    RECT r{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (LONG y = 0; y < size.cy; ++y)
        for (LONG x = 0; x < size.cx; ++x) {
            const size_t i = size_t(y) * size_t(size.cx) + size_t(x);
            if (i >= a.size() || i >= b.size() || a[i] == b[i]) continue;
            // Right and bottom are exclusive, as RECT has it: a single difference at (3, 5) gives
            // {3, 5, 4, 6}, one pixel wide and high.
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        }
    return r.left == LONG_MAX ? RECT{} : r;
}

// True when the window has no update region, that is, when no paint is pending. Passing FALSE
// keeps the question from erasing the background.
bool Painted(HWND window) { return !GetUpdateRect(window, nullptr, FALSE); }

// A new Progress value draws the bar's strip at once, and nothing else: the
// call leaves nothing for a paint to do, the pixels outside the strip stay as
// they were, and a whole new paint afterwards draws the same picture. A new
// body text of the same height waits for a paint of its band alone.
void UpdatesDrawWhatChanged() {
    INotification* n = Create();
    if (!n) return Check(false, "a notification is created for its updates");
    const host::Text header(L"Copying files"), body(L"12 of 40 copied"), body2(L"13 of 40 copied");
    n->put_Header(header.get());
    n->put_Body(body.get());
    n->put_Progress(0);
    n->put_PauseOnHover(VARIANT_FALSE);
    HWND w = nullptr;
    const bool shown = n->Show() == S_OK && host::WaitFor(10000, [&] {
        w = OwnPopup();
        return w && host::IsSettled(w);
    });
    Check(shown, "an untimed notification with a bar stands");
    if (!shown) {
        n->Close();
        n->Release();
        return;
    }
    // The first capture is the base for the comparisons that follow, so the paint pending from the
    // slide-in must be done before it.
    host::WaitFor(2000, [&] { return Painted(w); });
    SIZE size{};
    const std::vector<COLORREF> empty = ClientPixels(w, size);

    n->put_Progress(100);
    // Asked directly after the put, with no messages pumped in between: had the put merely
    // invalidated the window, the region would still be there.
    Check(Painted(w), "Progress 100: drawn at once, nothing left for a paint");
    const std::vector<COLORREF> full = ClientPixels(w, size);
    const RECT bar = Differing(empty, full, size);
    Check(!IsRectEmpty(&bar) && bar.bottom - bar.top < size.cy / 4,
          "Progress 100: only a strip of the window changed (" + std::to_string(bar.right - bar.left) + " x " +
              std::to_string(bar.bottom - bar.top) + " of " + std::to_string(size.cx) + " x " +
              std::to_string(size.cy) + ")");

    n->put_Progress(50);
    Check(Painted(w), "Progress 50: drawn at once, nothing left for a paint");
    const std::vector<COLORREF> half = ClientPixels(w, size);
    const RECT changed = Differing(empty, half, size);
    RECT within{};
    // The intersection equals changed only if changed lies wholly inside bar. That alone would let
    // an unchanged bar through, hence the test that changed is not empty.
    Check(!IsRectEmpty(&changed) && IntersectRect(&within, &changed, &bar) && EqualRect(&within, &changed),
          "Progress 50: what changed lies within the bar's strip");
    const LONG middle = (bar.top + bar.bottom) / 2;
    const auto at = [&](const std::vector<COLORREF>& p, LONG x) { return p[size_t(middle) * size_t(size.cx) + size_t(x)]; };
    // Samples the middle row one pixel in from each end, since bar.right is exclusive and
    // bar.right - 2 is the last column but one. At 50 the left sample must match the full bar and
    // the right one the empty bar; the test for an empty rectangle comes first so that the indices
    // are valid.
    Check(!IsRectEmpty(&bar) && at(half, bar.left + 1) == at(full, bar.left + 1) &&
              at(half, bar.right - 2) == at(empty, bar.right - 2),
          "Progress 50: filled at the left, the track at the right");

    host::PumpFor(300);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Differing gives an all-zero rectangle for equal pictures; a single differing pixel would
    // make right at least 1.
    Check(Differing(half, ClientPixels(w, size), size).right == 0,
          "a whole paint afterwards draws the same picture as the strip did");

    RECT before{};
    GetWindowRect(w, &before);
    // The two bodies differ in one digit, so the number of lines stays the same. The update
    // rectangle is read before any messages are pumped, because the paint that follows would clear
    // it.
    n->put_Body(body2.get());
    RECT after{}, update{};
    GetWindowRect(w, &after);
    const bool sameHeight = after.bottom - after.top == before.bottom - before.top;
    const bool waits = GetUpdateRect(w, &update, FALSE) != FALSE;
    Check(sameHeight && waits && update.bottom - update.top < size.cy,
          "a new body of the same height waits for a paint of its band, not of the whole window (" +
              std::string(sameHeight ? "same height" : "another height") + ", " +
              (waits ? std::to_string(update.right - update.left) + " x " + std::to_string(update.bottom - update.top)
                     : std::string("nothing")) + " to paint)");
    host::WaitFor(2000, [&] { return Painted(w); });
    // half can still serve as the old picture, since the whole paint above was found to match it.
    // The differences must then come from the new body alone.
    RECT text = Differing(half, ClientPixels(w, size), size), inBand{};
    Check(!IsRectEmpty(&text) && IntersectRect(&inBand, &text, &update) && EqualRect(&inBand, &text),
          "and what its paint changed lies within that band");
    n->Close();
    n->Release();
    host::PumpFor(100);
}

// The manners' settings: their initial values, a 1 MiB Sound, unknown
// Priority and Theme values. The notification still shows at once and lives
// its life: Wine's shell takes notifications, the Sound names nothing, and
// the unknown values act as the defaults.
void Manners() {
    INotification* n = Create();
    if (!n) return Check(false, "a notification is created for its manners");
    // Both start at -1, so that the 0 expected as the default must come from the getters.
    LONG priority = -1, theme = -1;
    n->get_Priority(&priority);
    n->get_Theme(&theme);
    Check(priority == 0 && theme == 0 && host::ReadText(n, &INotification::get_Sound).empty(),
          "Priority and Theme start at 0, Sound empty");
    const std::wstring big(1 << 20, L's');
    const host::Text huge(big);
    Check(n->put_Sound(huge.get()) == S_OK && host::ReadText(n, &INotification::get_Sound) == big,
          "a 1 MiB Sound is taken and read back whole");
    Check(n->put_Priority(7) == S_OK && n->put_Theme(-3) == S_OK, "unknown Priority and Theme values are taken");
    n->put_DisplayTimeSeconds(1);
    Check(n->Show() == S_OK && State(n) == L"shown", "and the notification shows at once");
    BSTR result = nullptr;
    Check(SUCCEEDED(n->Wait(60000, &result)) && result && std::wstring(result) == L"AUTOCLOSE",
          "and closes by itself");
    SysFreeString(result);
    n->Release();
}

// What late-bound and event-aware hosts ask of the class.
void TypeInformation(INotification* n) {
    IProvideClassInfo2* info = nullptr;
    Check(SUCCEEDED(n->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info))),
          "the class answers IProvideClassInfo2");
    if (info) {
        GUID source{};
        Check(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source) == S_OK &&
                  source == DIID_NotificationEvents,
              "its default source is NotificationEvents");
        ITypeInfo* coclass = nullptr;
        TYPEATTR* attr = nullptr;
        // The chain stops at the first failure, so attr is set only if coclass is. The attributes
        // must go back to the type info they came from, which is why they are released before
        // coclass.
        const bool isClass = SUCCEEDED(info->GetClassInfo(&coclass)) &&
                             SUCCEEDED(coclass->GetTypeAttr(&attr)) &&
                             attr->typekind == TKIND_COCLASS && attr->guid == CLSID_Notification;
        if (attr) coclass->ReleaseTypeAttr(attr);
        if (coclass) coclass->Release();
        Check(isClass, "GetClassInfo describes the coclass Notification");
        info->Release();
    }
    ISupportErrorInfo* errors = nullptr;
    Check(SUCCEEDED(n->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors))) &&
              errors->InterfaceSupportsErrorInfo(IID_INotification) == S_OK,
          "ISupportErrorInfo names INotification");
    if (errors) errors->Release();
    IConnectionPointContainer* container = nullptr;
    IEnumConnectionPoints* points = nullptr;
    IConnectionPoint* point = nullptr;
    ULONG fetched = 0;
    IID iid{};
    // Each pointer is used only after the call that fills it has succeeded. A chain that breaks
    // off leaves the later ones null, and the releases below test for that.
    const bool listed =
        SUCCEEDED(n->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->EnumConnectionPoints(&points)) && points->Next(1, &point, &fetched) == S_OK &&
        fetched == 1 && SUCCEEDED(point->GetConnectionInterface(&iid)) && iid == DIID_NotificationEvents;
    Check(listed, "its one connection point is for NotificationEvents");
    IConnectionPoint* other = nullptr;
    // A sink may answer IDispatch alone, as Connections shows, but the point itself is found only
    // under the events' own interface.
    Check(container && container->FindConnectionPoint(IID_IDispatch, &other) == CONNECT_E_NOCONNECTION,
          "there is no other");
    if (point) point->Release();
    if (points) points->Release();
    if (container) container->Release();

    // Late-bound, as script hosts call it: a put of Header by name.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"Header");
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocString(L"By name");
    // Invoke expects the new value of a property put as a named argument with the id
    // DISPID_PROPERTYPUT, so the one argument is also counted as the one named argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    const bool put = SUCCEEDED(n->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)) &&
                     SUCCEEDED(n->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                         nullptr, nullptr));
    VariantClear(&value);
    Check(put && host::ReadText(n, &INotification::get_Header) == L"By name",
          "Header is set through IDispatch by name");
}

// The raw pointer used from another thread, bypassing COM's marshalling: the
// call is refused and the notification is left as it was.
DWORD WINAPI CallFromElsewhere(void* object) {
    // The return value becomes the thread's exit code: 0 only if both calls were refused with
    // RPC_E_WRONG_THREAD, otherwise 1.
    auto* n = static_cast<INotification*>(object);
    const host::Text header(L"From another thread");
    return n->put_Header(header.get()) == RPC_E_WRONG_THREAD && n->Show() == RPC_E_WRONG_THREAD ? 0 : 1;
}

// Must run while the notification is still new, before ShowTwice. The main thread waits here
// without pumping messages, so a call that tried to reach it by message would get no answer; the
// refusal has to come on the calling thread.
void WrongThread(INotification* n) {
    HANDLE thread = CreateThread(nullptr, 0, CallFromElsewhere, n, 0, nullptr);
    DWORD code = 1;
    if (thread) {
        WaitForSingleObject(thread, 30000);
        // code is 1 to begin with and STILL_ACTIVE, which is 259, if the thread has not ended
        // after 30 seconds. A thread that was not created or that hangs is therefore counted as a
        // failure.
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
    }
    Check(code == 0, "calls from another thread on the raw pointer are RPC_E_WRONG_THREAD");
    Check(State(n) == L"new" && host::ReadText(n, &INotification::get_Header) != L"From another thread",
          "and change nothing");
}

struct Usage {
    DWORD gdi = 0, user = 0;
    SIZE_T workingSet = 0;
};

// GDI and USER objects are counted for the whole process, so windows left by an earlier case would
// be in both measurements and cancel out. The working set stays 0 if it cannot be read.
Usage Measure() {
    Usage u;
    u.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    u.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        u.workingSet = counters.WorkingSetSize;
    return u;
}

// Shows and closes notifications with a sink, a button and a progress bar,
// the first 50 to warm up; the next 300 may not add to what the process holds.
void Leaks() {
    auto one = [](int i) {
        INotification* n = Create();
        if (!n) return false;
        // The cookie is ignored and the sink is not disconnected, so letting go of it is left to
        // the notification; a connection that kept its sink would add to the working set.
        host::NotificationSink::Connect(n, [](const host::NotificationEvent&) {});
        const host::Text header(L"Leak " + std::to_wstring(i)), caption(L"Button");
        LONG index = 0;
        n->put_Header(header.get());
        n->put_Progress(i % 101);
        n->AddButton(caption.get(), &index);
        const bool shown = n->Show() == S_OK;
        host::PumpFor(0);
        // A second value while the popup is up takes the path that redraws a shown bar. The
        // remainder keeps both values between 0 and 100: for i = 60 they are 60 and 9.
        n->put_Progress((i + 50) % 101);
        n->Close();
        n->Release();
        return shown;
    };
    bool all = true;
    // one(i) stands before && so that it runs even after an earlier failure; the other way round,
    // the first failure would skip all further rounds.
    for (int i = 0; i < 50; ++i) all = one(i) && all;
    host::PumpFor(100);
    const Usage before = Measure();
    for (int i = 0; i < 300; ++i) all = one(i) && all;
    host::PumpFor(100);
    const Usage after = Measure();
    host::Line("# GDI %lu -> %lu, USER %lu -> %lu, working set %lu KiB -> %lu KiB", before.gdi,
               after.gdi, before.user, after.user, static_cast<unsigned long>(before.workingSet / 1024),
               static_cast<unsigned long>(after.workingSet / 1024));
    Check(all, "300 notifications are shown and closed");
    // One object lost per notification would add 300, so a margin of 10 lets small shifts pass and
    // still catches a steady loss. The 8 MiB allowed below come to about 27 KiB for each
    // notification.
    Check(after.gdi <= before.gdi + 10, "they leave no GDI objects behind");
    Check(after.user <= before.user + 10, "they leave no USER objects behind");
    Check(after.workingSet <= before.workingSet + 8 * 1024 * 1024,
          "the working set grows by less than 8 MiB over them");
}

}  // namespace

int main() {
    // The tests use raw interface pointers on this one thread, which pumps its own messages as a
    // single-threaded apartment must. Without COM nothing can be tested, so the program ends with
    // 1 before the first line is printed.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    INotification* n = Create();
    Check(n != nullptr, "Nubelo.Notification is created by its ProgID");
    if (n) {
        // These cases share one notification, and their order matters: Defaults needs untouched
        // settings, all but the last need it not yet shown, and ShowTwice leaves it closed for
        // good.
        NullPointers(n);
        Defaults(n);
        Values(n);
        Buttons(n);
        TypeInformation(n);
        WrongThread(n);
        ShowTwice(n);
        n->Release();
    }
    // From here each case creates its own notifications and has to clear its popups away, since
    // OwnPopup in the next one takes the first it finds.
    Events();
    Connections();
    Released();
    ReleasedWhileQueued();
    HugeStrings();
    BadTexts();
    Manners();
    UpdatesDrawWhatChanged();
    Leaks();
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
