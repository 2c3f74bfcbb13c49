// nubelo-popup: one notification popup from the command line, for scripts,
// schedulers and installers. It shows a Nubelo.Notification, waits until it
// has closed, prints its result and exits with that result's code (see
// kUsage). It creates the class by its CLSID, which the registry or the
// manifest of the assembly beside it resolves.
#include <windows.h>
#include <oleauto.h>

#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "host_support.h"
#include "nubelo_notification.h"
#include "popup_history.h"

namespace {

enum ExitCode : int {
    kFailed = 1,
    kBadUsage = 2,
};

struct Reason {
    const wchar_t* text;
    int code;
};
// One exit code for each result the notification can close with here (the
// host never calls Close, so "CLOSED" does not occur).
constexpr Reason kReasons[] = {
    {L"OKCLICK", 10}, {L"AUTOCLOSE", 11}, {L"EXIT", 12},    {L"CLICK", 13},
    {L"EVICTED", 14}, {L"BUTTON1", 21},   {L"BUTTON2", 22}, {L"BUTTON3", 23}};
constexpr size_t kMaxButtons = 3;

const wchar_t kUsage[] =
    L"Usage: nubelo-popup [options]\n"
    L"Shows one Nubelo notification popup, waits until it has closed, prints how it\n"
    L"closed and exits with that reason's code.\n"
    L"\n"
    L"  --header TEXT        the bold first line\n"
    L"  --body TEXT          the text below it\n"
    L"  --seconds N          close by itself N seconds after sliding in (a click\n"
    L"                       closes it earlier); 0, the default, shows an OK button\n"
    L"                       and waits for it\n"
    L"  --icon N             stock picture 1 to 9; 0, the default, a small one\n"
    L"  --width TWIPS        width in twips (1440 to the inch), at least 5160;\n"
    L"                       0, the default, 5160\n"
    L"  --height TWIPS       height in twips, at least 1230; 0, the default, 1230\n"
    L"  --transparency PCT   opacity in percent, 1 to 100; 0, the default, opaque\n"
    L"  --icon-file PATH     an .ico file to show instead of --icon's picture; one\n"
    L"                       that does not load leaves --icon's picture\n"
    L"  --button TEXT        a button with that caption, in place of the OK button;\n"
    L"                       up to three, numbered 1 to 3 in the order given\n"
    L"  --no-pause-on-hover  keep counting down while the pointer rests on it\n"
    L"  --wait-for-room      wait, unseen, while four popups stand in the column\n"
    L"  --priority high      show at once even while the user presents or plays full\n"
    L"                       screen; normal, the default, waits until the user is free\n"
    L"  --sound NAME|PATH    play a system sound (SystemNotification, ...) or a .wav\n"
    L"                       file once it has slid in; one that is missing is silent\n"
    L"  --theme system       draw in the system's colours; classic, the default, in\n"
    L"                       the popup's own (high contrast always draws as system)\n"
    L"  --modal, --modeless  no effect: either way nubelo-popup waits until the popup\n"
    L"                       has closed\n"
    L"  --help               this text\n"
    L"  --history [N]        on its own: print the latest N outcomes of the journal\n"
    L"                       (20 unless given), newest first, one a line: closed at,\n"
    L"                       tag, result, seen (yes or no) and header, tab-separated;\n"
    L"                       exits 0, or 1 when the journal cannot be read\n"
    L"Values also go as --option=VALUE. For an empty popup give an empty text:\n"
    L"--body \"\".\n"
    L"\n"
    L"Prints and exits with:\n"
    L"  OKCLICK     10  the OK button of an untimed popup was clicked\n"
    L"  AUTOCLOSE   11  a timed popup closed by itself\n"
    L"  EXIT        12  the close image at the top right was clicked\n"
    L"  CLICK       13  a timed popup was clicked outside its buttons\n"
    L"  EVICTED     14  it was closed from outside: newer popups made room, another\n"
    L"                  program or the system closed it\n"
    L"  BUTTON1     21  the first --button was clicked (BUTTON2 22, BUTTON3 23)\n"
    L"              1   the popup could not be shown\n"
    L"              2   a bad option or value (nothing is shown)\n";

// Writes to a console as UTF-16 and to a file or pipe as UTF-8.
void Write(DWORD stream, const std::wstring& text) {
    const HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0, done = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
        return;
    }
    const std::string bytes = host::Utf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

// One line, whatever the message quotes: a line break or other control
// character from an argument is written as an escape.
void Error(const std::wstring& message) {
    std::wstring line = L"nubelo-popup: ";
    for (wchar_t c : message) {
        if (c == L'\n') line += L"\\n";
        else if (c == L'\r') line += L"\\r";
        else if (c == L'\t') line += L"\\t";
        else if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) {
            wchar_t escape[8];
            swprintf(escape, 8, L"\\x%02X", unsigned(c));
            line += escape;
        } else {
            line += c;
        }
    }
    Write(STD_ERROR_HANDLE, line + L"\n");
}

struct Request {
    std::optional<std::wstring> header, body, iconFile, sound;
    std::optional<long> seconds, icon, width, height, transparency, priority, theme;
    std::vector<std::wstring> buttons;
    bool pauseOnHover = true;
    bool waitForRoom = false;
};

struct TextOption {
    const wchar_t* name;
    std::optional<std::wstring> Request::*field;
};
constexpr TextOption kTextOptions[] = {{L"--header", &Request::header},
                                       {L"--body", &Request::body},
                                       {L"--icon-file", &Request::iconFile},
                                       {L"--sound", &Request::sound}};

struct Word {
    const wchar_t* text;
    long value;
};
struct WordOption {
    const wchar_t* name;
    std::optional<long> Request::*field;
    std::vector<Word> words;
};
const WordOption kWordOptions[] = {
    {L"--priority", &Request::priority, {{L"normal", 0}, {L"high", 1}}},
    {L"--theme", &Request::theme, {{L"classic", 0}, {L"system", 1}}},
};

struct FlagOption {
    const wchar_t* name;
    bool Request::*field;  // nullptr: nothing to set (the host always waits)
    bool value;
};
constexpr FlagOption kFlagOptions[] = {
    {L"--no-pause-on-hover", &Request::pauseOnHover, false},
    {L"--wait-for-room", &Request::waitForRoom, true},
    {L"--modal", nullptr, true},
    {L"--modeless", nullptr, true},
};

struct NumberOption {
    const wchar_t* name;
    std::optional<long> Request::*field;
    long low, high;
};
// The ranges are those the settings have a meaning for.
constexpr NumberOption kNumberOptions[] = {
    {L"--seconds", &Request::seconds, 0, LONG_MAX},
    {L"--icon", &Request::icon, 0, 9},
    {L"--width", &Request::width, 0, LONG_MAX},
    {L"--height", &Request::height, 0, LONG_MAX},
    {L"--transparency", &Request::transparency, 0, 100},
};

// Decimal digits only, within [low, high].
std::optional<long> Number(const std::wstring& text, long low, long high) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (value < low || value > high) return std::nullopt;
    return static_cast<long>(value);
}

struct Parsed {
    Request request;
    bool help = false;
    std::wstring error;  // not empty: a usage error
};

bool TakesValue(const std::wstring& name) {
    if (name == L"--button") return true;
    for (const TextOption& option : kTextOptions)
        if (name == option.name) return true;
    for (const NumberOption& option : kNumberOptions)
        if (name == option.name) return true;
    for (const WordOption& option : kWordOptions)
        if (name == option.name) return true;
    return false;
}

// Sets the option name, one that takes a value, to value; a value out of
// its range is a usage error.
void SetOption(Request& request, const std::wstring& name, const std::wstring& value,
               std::wstring& error) {
    if (name == L"--button") {
        if (request.buttons.size() >= kMaxButtons)
            error = L"at most " + std::to_wstring(kMaxButtons) + L" --button options";
        else if (value.empty())
            error = L"--button needs a caption";
        else
            request.buttons.push_back(value);
    }
    for (const TextOption& option : kTextOptions)
        if (name == option.name) request.*option.field = value;
    for (const WordOption& option : kWordOptions) {
        if (name != option.name) continue;
        std::wstring known;
        bool matched = false;
        for (const Word& word : option.words) {
            if (value == word.text) request.*option.field = word.value, matched = true;
            known += (known.empty() ? L"" : L" or ") + std::wstring(word.text);
        }
        if (!matched) error = name + L" takes " + known + L", not '" + value + L"'";
    }
    for (const NumberOption& option : kNumberOptions) {
        if (name != option.name) continue;
        const std::optional<long> number = Number(value, option.low, option.high);
        if (number) request.*option.field = number;
        else
            error = name + L" takes a whole number from " + std::to_wstring(option.low) + L" to " +
                    std::to_wstring(option.high) + L", not '" + value + L"'";
    }
}

// True when name is a flag, which it then sets.
bool SetFlag(Request& request, const std::wstring& name) {
    for (const FlagOption& option : kFlagOptions) {
        if (name != option.name) continue;
        if (option.field) request.*option.field = option.value;
        return true;
    }
    return false;
}

Parsed Parse(const std::vector<std::wstring>& args) {
    Parsed parsed;
    if (args.empty()) {
        // A popup with nothing in it is seldom what was meant: one that is
        // asks for it with an empty text.
        parsed.error = L"no options were given";
        return parsed;
    }
    for (size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        std::wstring name = args[i];
        if (name == L"--help" || name == L"-h" || name == L"/?") {
            parsed.help = true;
            continue;
        }
        if (SetFlag(parsed.request, name)) continue;
        std::optional<std::wstring> value;
        const size_t equals = name.find(L'=');
        if (name.rfind(L"--", 0) == 0 && equals != std::wstring::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (!TakesValue(name)) {
            parsed.error = name.rfind(L"-", 0) == 0 ? L"unknown option '" + name + L"'"
                                                    : L"unexpected argument '" + name + L"'";
        } else if (!value && i + 1 >= args.size()) {
            parsed.error = name + L" needs a value";
        } else {
            SetOption(parsed.request, name, value ? *value : args[++i], parsed.error);
        }
    }
    return parsed;
}

std::wstring Describe(HRESULT hr) {
    std::wstring text = host::ErrorInfoText();
    if (text.empty()) {
        wchar_t* message = nullptr;
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&message),
                           0, nullptr) &&
            message) {
            text = message;
            LocalFree(message);
        }
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    const std::string code = host::HrText(hr);
    return (text.empty() ? L"" : text + L" ") + L"(" + std::wstring(code.begin(), code.end()) + L")";
}

HRESULT PutText(INotification* n, HRESULT (STDMETHODCALLTYPE INotification::*put)(BSTR),
                const std::wstring& text) {
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value) return E_OUTOFMEMORY;
    const HRESULT hr = (n->*put)(value);
    SysFreeString(value);
    return hr;
}

HRESULT Apply(INotification* n, const Request& request) {
    const HRESULT results[] = {
        PutText(n, &INotification::put_Header, request.header.value_or(L"")),
        PutText(n, &INotification::put_Body, request.body.value_or(L"")),
        PutText(n, &INotification::put_IconFile, request.iconFile.value_or(L"")),
        n->put_Icon(static_cast<short>(request.icon.value_or(0))),
        n->put_DisplayTimeSeconds(request.seconds.value_or(0)),
        n->put_PopupWidth(request.width.value_or(0)),
        n->put_PopupHeight(request.height.value_or(0)),
        n->put_TransparencyLevel(static_cast<short>(request.transparency.value_or(0))),
        n->put_PauseOnHover(request.pauseOnHover ? VARIANT_TRUE : VARIANT_FALSE),
        n->put_WaitForRoom(request.waitForRoom ? VARIANT_TRUE : VARIANT_FALSE),
        n->put_Priority(request.priority.value_or(0)),
        PutText(n, &INotification::put_Sound, request.sound.value_or(L"")),
        n->put_Theme(request.theme.value_or(0)),
    };
    for (HRESULT hr : results)
        if (FAILED(hr)) return hr;
    for (const std::wstring& caption : request.buttons) {
        BSTR text = SysAllocStringLen(caption.data(), static_cast<UINT>(caption.size()));
        if (!text) return E_OUTOFMEMORY;
        LONG index = 0;
        const HRESULT hr = n->AddButton(text, &index);
        SysFreeString(text);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

int Show(const Request& request) {
    INotification* n = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Notification, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_INotification, reinterpret_cast<void**>(&n));
    if (FAILED(hr)) {
        Error(L"cannot create Nubelo.Notification: " + Describe(hr));
        return kFailed;
    }
    hr = Apply(n, request);
    if (SUCCEEDED(hr)) hr = n->Show();
    if (FAILED(hr)) {
        Error(L"cannot show the popup: " + Describe(hr));
        n->Release();
        return kFailed;
    }
    BSTR result = nullptr;
    hr = n->Wait(-1, &result);  // runs the popup's life on this thread
    n->Release();
    if (FAILED(hr)) {
        Error(L"cannot wait for the popup: " + Describe(hr));
        return kFailed;
    }
    const std::wstring reason(result ? result : L"", SysStringLen(result));
    SysFreeString(result);
    Write(STD_OUTPUT_HANDLE, reason + L"\n");
    for (const Reason& known : kReasons)
        if (reason == known.text) return known.code;
    Error(L"the popup closed with no known result");
    return kFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (popup_history::Asked(args)) {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Error(L"cannot start COM"), kFailed;
        const int code = popup_history::Print(
            args, [](const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }, Error);
        CoUninitialize();
        return code;
    }
    const Parsed parsed = Parse(args);
    if (!parsed.error.empty()) {
        Error(parsed.error + L" (--help lists the options)");
        return kBadUsage;
    }
    if (parsed.help) {
        Write(STD_OUTPUT_HANDLE, kUsage);
        return 0;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        Error(L"cannot start COM");
        return kFailed;
    }
    const int code = Show(parsed.request);
    CoUninitialize();
    return code;
}
