// nubelo-popup: one notification popup from the command line, for scripts,
// schedulers and installers. It shows a Nubelo.Notification, waits until it
// has closed, prints its result and exits with that result's code (see
// kUsage). It creates the class by its CLSID, which the registry or the
// manifest of the assembly beside it resolves. With --detach a copy of it
// shows the popup in the background; --update, --close and --result reach a
// tagged popup of any process by letters to its mailbox.
#include <windows.h>
#include <oleauto.h>

#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "core/tag_letter.h"
#include "host_support.h"
#include "nubelo_notification.h"
#include "popup_history.h"
#include "popup_letters.h"

namespace {

// These codes stay below 10 so that they cannot collide with the results in kReasons, which run
// from 10 to 23. 0 is left for a mode that did what it was asked, so a script can tell the three
// groups apart by number alone.
enum ExitCode : int {
    kFailed = 1,
    kBadUsage = 2,
    kNoSuchTag = 3,
    kTimedOut = 4,
    kNoAnswer = 5,
};

// CodeOf compares text with the notification's result letter by letter, case included, so an entry
// must spell the result exactly as the class returns it.
struct Reason {
    const wchar_t* text;
    int code;
};
// One exit code for each result the notification can close with.
constexpr Reason kReasons[] = {
    {L"OKCLICK", 10}, {L"AUTOCLOSE", 11}, {L"EXIT", 12},    {L"CLICK", 13},    {L"EVICTED", 14},
    {L"REPLACED", 15}, {L"CLOSED", 16},   {L"BUTTON1", 21}, {L"BUTTON2", 22}, {L"BUTTON3", 23}};
// Tied to the BUTTON1 to BUTTON3 rows of kReasons: a fourth button would need a row of its own, or
// a click on it would end in CodeOf's unknown-result branch with code 1.
constexpr size_t kMaxButtons = 3;

// The codes, ranges and defaults in this text are typed by hand. A change to ExitCode, kReasons,
// kNumberOptions or the defaults in Apply has to be repeated here.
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
    L"  --tag TEXT           up to 64 characters: the popup takes the place of the one\n"
    L"                       that has the tag (letter case aside), in any process,\n"
    L"                       which then ends with REPLACED; \"\" for none\n"
    L"  --progress N         a progress bar at N percent, 0 to 100\n"
    L"  --detach             show it from a copy of nubelo-popup that runs on in the\n"
    L"                       background, and exit with 0 at once once it stands or\n"
    L"                       waits for room (the copy keeps no standard handle)\n"
    L"\n"
    L"  --update TAG         change the popup that has the tag, in place, with any of\n"
    L"                       --header, --body, --icon, --icon-file and --progress\n"
    L"  --close TAG          close the popup that has the tag (it ends with CLOSED)\n"
    L"  --result TAG         wait until the newest popup with the tag has closed,\n"
    L"                       then print its result and exit with its code; when none\n"
    L"                       has the tag, the journal's last outcome for it counts\n"
    L"  --timeout S          with --result: wait at most S seconds\n"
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
    L"  REPLACED    15  a popup with the same --tag took its place\n"
    L"  CLOSED      16  it was closed by --close or by its host\n"
    L"  BUTTON1     21  the first --button was clicked (BUTTON2 22, BUTTON3 23)\n"
    L"              0   --help; --detach, --update or --close did what they said\n"
    L"              1   the popup could not be shown\n"
    L"              2   a bad option or value (nothing is shown)\n"
    L"              3   --update, --close: no popup has the tag\n"
    L"              4   --result: the --timeout ran out first\n"
    L"              5   the popup's program did not answer within 2 seconds\n";

// Writes to a console as UTF-16 and to a file or pipe as UTF-8.
void Write(DWORD stream, const std::wstring& text) {
    const HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0, done = 0;
    // GetConsoleMode fails for a file, a pipe or a missing handle, which makes it the test for a
    // console. In the copy that --detach starts there is no standard handle, so the WriteFile
    // below fails too, its result is ignored and the text is dropped.
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
        return;
    }
    // The bytes go out as they are, with no newline translation: a line in a file or pipe ends in
    // a bare \n.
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
            // The longest escape is that of a four-digit character such as 0x2028: \x2028 is six
            // characters, seven with the terminator, so eight are enough. %02X pads short ones, so
            // 0x1B becomes \x1B.
            wchar_t escape[8];
            swprintf(escape, 8, L"\\x%02X", unsigned(c));
            line += escape;
        } else {
            line += c;
        }
    }
    Write(STD_ERROR_HANDLE, line + L"\n");
}

// An empty optional means that the option was not given, which differs from an empty text or a 0.
// UpdateTagged relies on this to send just the changes that were asked for, while Apply turns each
// empty one into its default.
struct Request {
    std::optional<std::wstring> header, body, iconFile, sound, tag;
    std::optional<long> seconds, icon, width, height, transparency, priority, theme, progress;
    std::vector<std::wstring> buttons;
    bool pauseOnHover = true;
    bool waitForRoom = false;
};

struct TextOption {
    const wchar_t* name;
    // A pointer to a member lets one table serve both TakesValue and SetOption: request.*field
    // picks the member to fill. A new text option needs its member, a row here, and a line in
    // Apply to reach the popup.
    std::optional<std::wstring> Request::*field;
};
constexpr TextOption kTextOptions[] = {{L"--header", &Request::header},
                                       {L"--body", &Request::body},
                                       {L"--icon-file", &Request::iconFile},
                                       {L"--sound", &Request::sound},
                                       {L"--tag", &Request::tag}};

struct Word {
    const wchar_t* text;
    long value;
};
// For options whose value is one of a few fixed words; the number beside the word is what the
// notification's property receives.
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
    // Presence of the flag stores value in the member, so a flag can also switch something off:
    // pauseOnHover starts as true and --no-pause-on-hover sets it to false.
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
    // Both ends are allowed values. long has 32 bits on Windows, so LONG_MAX is 2147483647.
    long low, high;
};
// The ranges are those the settings have a meaning for.
constexpr NumberOption kNumberOptions[] = {
    {L"--seconds", &Request::seconds, 0, LONG_MAX},
    {L"--icon", &Request::icon, 0, 9},
    {L"--width", &Request::width, 0, LONG_MAX},
    {L"--height", &Request::height, 0, LONG_MAX},
    {L"--transparency", &Request::transparency, 0, 100},
    {L"--progress", &Request::progress, 0, 100},
};

// Decimal digits only, within [low, high].
std::optional<long> Number(const std::wstring& text, long low, long high) {
    // Ten digits are enough for LONG_MAX, and the largest ten-digit number, 9999999999, still fits
    // in long long, so the sum below cannot overflow. The limit counts leading zeros too: eleven
    // digits are refused even when their value is small.
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long value = 0;
    for (wchar_t c : text) {
        // A sign, a blank or a decimal point fails here, so a negative number cannot be entered at
        // all.
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    // The range is tested before the cast to long, which therefore cannot cut the value. For
    // --transparency 101 the loop gives 1, 10, 101; 101 is above 100 and the caller gets nothing.
    if (value < low || value > high) return std::nullopt;
    return static_cast<long>(value);
}

// Show is what a command line means when it names none of the other three; SetValue also reads it
// as "no mode chosen yet".
enum class Mode { Show, Update, Close, Result };
struct ModeOption {
    const wchar_t* name;
    Mode mode;
};
constexpr ModeOption kModeOptions[] = {
    {L"--update", Mode::Update}, {L"--close", Mode::Close}, {L"--result", Mode::Result}};
// What --update changes; every other setting takes effect only at a show.
constexpr const wchar_t* kUpdatable[] = {L"--header", L"--body", L"--icon", L"--icon-file", L"--progress"};
// The copy that --detach starts gets this first, with the name of the event
// it sets once its popup stands or waits; it is no option of the usage.
constexpr wchar_t kDetachedCopy[] = L"--detached-copy";
// ResultOf multiplies the seconds by 1000 in a DWORD: 2000000 gives 2000000000, below the DWORD
// limit of 4294967295. A higher bound must keep that product in range.
constexpr long kMostTimeoutSeconds = 2000000;

// What Parse makes of the command line. When error is set the other members may be half filled, so
// wmain looks at error before it acts on them.
struct Parsed {
    Request request;
    bool help = false;
    std::wstring error;  // not empty: a usage error
    Mode mode = Mode::Show;
    std::wstring target;  // the tag that --update, --close or --result name
    bool detach = false;
    std::optional<long> timeout;
    std::wstring detachedEvent;  // set in the copy that --detach started
    // Holds the flags as well as the options with values, in the order given. CheckCombination
    // needs the names because a flag such as --modal leaves no trace in request.
    std::vector<std::wstring> given;  // the popup's options, by name
};

// Decides whether Parse takes the next argument as a value. It is false for flags and unknown
// names alike; Parse has handled plain flags before it asks. A flag written with a value, such as
// --modal=1, does get here and is reported as an unknown option.
bool TakesValue(const std::wstring& name) {
    if (name == L"--button" || name == L"--timeout" || name == kDetachedCopy) return true;
    for (const ModeOption& option : kModeOptions)
        if (name == option.name) return true;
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
        // Buttons add up in the order given, which is what numbers them 1 to 3. Other options
        // overwrite: when one is repeated, the last value counts.
        if (request.buttons.size() >= kMaxButtons)
            error = L"at most " + std::to_wstring(kMaxButtons) + L" --button options";
        else if (value.empty())
            error = L"--button needs a caption";
        else
            request.buttons.push_back(value);
    }
    for (const TextOption& option : kTextOptions)
        if (name == option.name) request.*option.field = value;
    // The loop above has already stored the tag. The check here sets error, which ends Parse's
    // loop and keeps wmain from using the request. wchar_t has 16 bits on Windows, so the copy
    // into a u16string keeps each unit unchanged.
    if (name == L"--tag") {
        const nubelo::TagProblem problem = nubelo::CheckTag(std::u16string(value.begin(), value.end()));
        if (problem == nubelo::TagProblem::TooLong)
            error = L"--tag takes at most " + std::to_wstring(nubelo::kMaxTagLength) + L" characters";
        else if (problem == nubelo::TagProblem::ControlCharacter)
            error = L"--tag cannot hold control characters";
    }
    for (const WordOption& option : kWordOptions) {
        if (name != option.name) continue;
        std::wstring known;
        bool matched = false;
        // The loop runs through every word even after a match, because known collects the full
        // list for the message, for example "normal or high". The comparison minds letter case:
        // High is refused.
        for (const Word& word : option.words) {
            if (value == word.text) request.*option.field = word.value, matched = true;
            known += (known.empty() ? L"" : L" or ") + std::wstring(word.text);
        }
        if (!matched) error = name + L" takes " + known + L", not '" + value + L"'";
    }
    for (const NumberOption& option : kNumberOptions) {
        if (name != option.name) continue;
        // On failure the member keeps what it had; the error alone tells the caller.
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
        // A flag without a member still returns true below, so Parse accepts it instead of calling
        // it unknown.
        if (option.field) request.*option.field = option.value;
        return true;
    }
    return false;
}

// Sorts a value to where it belongs: the mode and its tag, the timeout and the event name go into
// parsed itself, and what is left is an option of the popup, which is noted in given and passed to
// SetOption.
void SetValue(Parsed& parsed, const std::wstring& name, const std::wstring& value) {
    for (const ModeOption& option : kModeOptions) {
        if (name != option.name) continue;
        // Naming the same mode twice is refused as well, since the first one has already moved
        // mode away from Show: --close a --close b is an error.
        if (parsed.mode != Mode::Show) parsed.error = L"give only one of --update, --close and --result";
        else if (nubelo::CheckTag(std::u16string(value.begin(), value.end())) != nubelo::TagProblem::None)
            parsed.error = name + L" takes a tag of at most 64 characters, without control characters";
        parsed.mode = option.mode;
        parsed.target = value;
        return;
    }
    if (name == L"--timeout") {
        parsed.timeout = Number(value, 0, kMostTimeoutSeconds);
        if (!parsed.timeout)
            parsed.error = L"--timeout takes a whole number of seconds from 0 to " +
                           std::to_wstring(kMostTimeoutSeconds) + L", not '" + value + L"'";
        return;
    }
    // Returns before given is touched, so the internal option does not count as one of the
    // popup's.
    if (name == kDetachedCopy) {
        parsed.detachedEvent = value;
        return;
    }
    parsed.given.push_back(name);
    SetOption(parsed.request, name, value, parsed.error);
}

bool Updatable(const std::wstring& name) {
    for (const wchar_t* option : kUpdatable)
        if (name == option) return true;
    return false;
}

// Which options go together: the popup's with a show, the changes with
// --update, nothing else with --close, --timeout only with --result.
void CheckCombination(Parsed& parsed) {
    // The first error found stays the one reported. --help lifts the rules on combinations, so
    // --help --timeout 5 prints the usage, but it does not excuse an error that Parse met earlier.
    if (!parsed.error.empty() || parsed.help) return;
    if (parsed.timeout && parsed.mode != Mode::Result) parsed.error = L"--timeout goes with --result only";
    else if (parsed.detach && parsed.mode != Mode::Show) parsed.error = L"--detach goes with a popup to show only";
    else if (parsed.mode == Mode::Update && parsed.given.empty())
        parsed.error = L"--update needs a change: --header, --body, --icon, --icon-file or --progress";
    // A plain show may carry every popup option, so just the other three modes go on to the check
    // by name.
    if (!parsed.error.empty() || parsed.mode == Mode::Show) return;
    for (const std::wstring& name : parsed.given) {
        // With --close or --result the first name in given is already an error; with --update the
        // loop goes on until it meets a name that is not in kUpdatable.
        if (parsed.mode == Mode::Update && Updatable(name)) continue;
        parsed.error = parsed.mode == Mode::Update
                           ? L"--update changes only --header, --body, --icon, --icon-file and --progress, not " + name
                           : L"--close and --result take no popup options, not " + name;
        return;
    }
}

Parsed Parse(const std::vector<std::wstring>& args) {
    Parsed parsed;
    if (args.empty()) {
        // A popup with nothing in it is seldom what was meant: one that is
        // asks for it with an empty text.
        parsed.error = L"no options were given";
        return parsed;
    }
    // Stops at the first error. --help does not stop it, so a bad option after --help still leads
    // to an error and exit code 2.
    for (size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        std::wstring name = args[i];
        if (name == L"--help" || name == L"-h" || name == L"/?") {
            parsed.help = true;
            continue;
        }
        if (name == L"--detach") {
            parsed.detach = true;
            continue;
        }
        // Flags are matched against the whole argument, before it is split at an equals sign.
        if (SetFlag(parsed.request, name)) {
            parsed.given.push_back(name);
            continue;
        }
        std::optional<std::wstring> value;
        const size_t equals = name.find(L'=');
        // Splits at the first equals sign, so --body=a=b gives the value a=b, and --body= gives an
        // empty value that still counts as given. Without the leading -- the argument is left
        // whole.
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
            // Without an inline value the next argument is taken whatever it looks like: --body
            // --help shows the text --help. The ++i keeps the loop from reading that argument
            // again as an option.
            SetValue(parsed, name, value ? *value : args[++i]);
        }
    }
    CheckCombination(parsed);
    return parsed;
}

// Takes the text of host::ErrorInfoText if there is one and otherwise the system's message for hr,
// and puts the code in brackets after it. With neither text the code stands alone.
std::wstring Describe(HRESULT hr) {
    std::wstring text = host::ErrorInfoText();
    if (text.empty()) {
        wchar_t* message = nullptr;
        // With ALLOCATE_BUFFER the function allocates the text and stores its address in message,
        // hence the cast; LocalFree releases it. IGNORE_INSERTS is needed because no arguments are
        // passed for placeholders such as %1 in a system message.
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&message),
                           0, nullptr) &&
            message) {
            text = message;
            LocalFree(message);
        }
    }
    // System messages usually end in a line break. Left in place, Error would print it as the
    // visible escapes \r\n in the middle of the line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    const std::string code = host::HrText(hr);
    return (text.empty() ? L"" : text + L" ") + L"(" + std::wstring(code.begin(), code.end()) + L")";
}

// Calls one of the text properties, chosen by a pointer to a member function. The BSTR remains the
// caller's under COM's rules for input parameters, so it is freed here whether the call succeeded
// or not.
HRESULT PutText(INotification* n, HRESULT (STDMETHODCALLTYPE INotification::*put)(BSTR),
                const std::wstring& text) {
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value) return E_OUTOFMEMORY;
    const HRESULT hr = (n->*put)(value);
    SysFreeString(value);
    return hr;
}

// Copies the request onto the notification before it is shown. Options that were not given are
// sent too, as empty texts or defaults, so the popup depends on the request alone.
HRESULT Apply(INotification* n, const Request& request) {
    // The braces run the setters in the order written, and each one runs even when an earlier one
    // failed. The casts to short cannot cut anything, as kNumberOptions limits these values to 9
    // and 100. Progress not given goes as -1, because 0 is a real value: a bar at 0 percent.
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
        n->put_Progress(request.progress.value_or(-1)),
        PutText(n, &INotification::put_Tag, request.tag.value_or(L"")),
    };
    // The first failure in the order above is the one returned, and no button is added then.
    for (HRESULT hr : results)
        if (FAILED(hr)) return hr;
    for (const std::wstring& caption : request.buttons) {
        BSTR text = SysAllocStringLen(caption.data(), static_cast<UINT>(caption.size()));
        if (!text) return E_OUTOFMEMORY;
        // AddButton wants a place for the number it assigns; the value is not needed here, because
        // captions are added in the order of the command line.
        LONG index = 0;
        const HRESULT hr = n->AddButton(text, &index);
        SysFreeString(text);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Turns a result into the exit code, for a popup shown here and for one awaited with --result
// alike. A text that is not in kReasons, an empty one included, gives a message and code 1.
int CodeOf(const std::wstring& reason) {
    for (const Reason& known : kReasons)
        if (reason == known.text) return known.code;
    Error(L"the popup closed with no known result");
    return kFailed;
}

// Tells the caller that started this copy with --detach that the popup
// stands or waits for room.
void SignalDetached(const std::wstring& eventName) {
    if (eventName.empty()) return;
    // The right to modify is all that SetEvent needs. Failure is ignored: the caller may have
    // stopped waiting and closed its handle, which removes the event, and the popup goes on
    // regardless.
    if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str())) {
        SetEvent(ready);
        CloseHandle(ready);
    }
}

// Runs one popup from creation to result on the calling thread. COM must already be started there,
// which wmain does, and the object is released on each path before wmain closes COM again.
int Show(const Request& request, const std::wstring& detachedEvent) {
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
        // The error is described before Release, so that no further call on the object comes
        // between the failure and the reading of its text.
        Error(L"cannot show the popup: " + Describe(hr));
        n->Release();
        return kFailed;
    }
    // Placed between Show and Wait on purpose: earlier, the caller would be told of a popup that
    // might still fail; later, it would be held until the popup closed.
    SignalDetached(detachedEvent);
    BSTR result = nullptr;
    hr = n->Wait(-1, &result);  // runs the popup's life on this thread
    n->Release();
    if (FAILED(hr)) {
        Error(L"cannot wait for the popup: " + Describe(hr));
        return kFailed;
    }
    // SysStringLen gives 0 for a null BSTR, so a missing result becomes an empty text, which
    // CodeOf then reports as unknown. The copy is made before the BSTR is freed.
    const std::wstring reason(result ? result : L"", SysStringLen(result));
    SysFreeString(result);
    Write(STD_OUTPUT_HANDLE, reason + L"\n");
    return CodeOf(reason);
}

// --- --detach -----------------------------------------------------------------------

// As the C runtime splits a command line: quotes where a blank or a quote
// needs them, backslashes doubled before a quote.
std::wstring Quote(const std::wstring& arg) {
    // An empty argument must still be quoted, or it would vanish from the command line and --body
    // "" would lose its value. Backslashes matter to the splitting only before a quote, so an
    // argument without blanks or quotes can go unchanged.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        for (; i < arg.size() && arg[i] == L'\\'; ++i) ++backslashes;
        if (i == arg.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        // Before a quote, n backslashes become 2n + 1, the last of which escapes the quote: say
        // "hi" becomes "say \"hi\"". Before another character they stay as they are.
        quoted.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted += arg[i];
    }
    return quoted + L"\"";
}

// Starts a copy of this program with the same options, but --detach, and no
// standard handle of ours, and returns once its popup stands or waits.
int Detach(const std::vector<std::wstring>& args) {
    std::wstring self(32768, L'\0');
    // GetModuleFileNameW returns the length it wrote, or 0 on failure, which leaves self empty for
    // the test below.
    self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
    // The process id and the tick count keep callers that run at the same time from sharing an
    // event. The name holds blanks, so it has to pass through Quote to arrive as one argument.
    const std::wstring eventName = L"Local\\nubelo-popup detached " + std::to_wstring(GetCurrentProcessId()) +
                                   L" " + std::to_wstring(GetTickCount64());
    // A manual-reset event that starts unset. It must exist before the copy starts, since the copy
    // merely opens it by name.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (self.empty() || !ready) {
        Error(L"cannot start the background copy");
        return kFailed;
    }
    std::wstring command = Quote(self) + L" " + kDetachedCopy + L" " + Quote(eventName);
    // --detach is left out because the copy would otherwise start a copy of its own instead of
    // showing the popup. The rest is quoted again, since argv holds the arguments already split.
    for (const std::wstring& arg : args)
        if (arg != L"--detach") command += L" " + Quote(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Together with the FALSE for handle inheritance below, this keeps the copy from holding the
    // caller's output open: a script that reads this program through a pipe sees its end when this
    // process exits, not when the popup closes.
    startup.dwFlags = STARTF_USESTDHANDLES;  // and every one of them none
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    // DETACHED_PROCESS gives the copy no console, so closing the caller's console window does not
    // end it.
    if (!CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
        CloseHandle(ready);
        Error(L"cannot start the background copy");
        return kFailed;
    }
    CloseHandle(process.hThread);
    // The order matters: when both are signalled, WaitForMultipleObjects reports the lower index.
    // A popup that stood and closed again before this wait looked still counts as shown.
    const HANDLE either[] = {ready, process.hProcess};
    const DWORD which = WaitForMultipleObjects(2, either, FALSE, 60000);
    DWORD code = kFailed;
    // The exit code is read only if the copy ended without setting the event; after the time limit
    // code keeps kFailed.
    if (which == WAIT_OBJECT_0 + 1) GetExitCodeProcess(process.hProcess, &code);
    // Closing these handles does not end the copy, which runs on with its popup.
    CloseHandle(process.hProcess);
    CloseHandle(ready);
    if (which == WAIT_OBJECT_0) return 0;
    Error(which == WAIT_OBJECT_0 + 1 ? L"the background copy could not show the popup"
                                     : L"the background copy did not show the popup within 60 seconds");
    // A usage error is passed on as it is; other codes of the copy become 1, so that its code is
    // not taken for the result of a popup.
    return code == kBadUsage ? kBadUsage : kFailed;
}

// --- --update, --close, --result ---------------------------------------------------

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Turns the outcome of a letter into an exit code, with a message for the two failures. The return
// after the switch covers values outside the enumeration.
int Reached(popup_letters::Reach reach) {
    switch (reach) {
    case popup_letters::Reach::Done: return 0;
    case popup_letters::Reach::NoSuchTag: Error(L"no popup has that tag"); return kNoSuchTag;
    case popup_letters::Reach::NoAnswer: Error(L"the popup's program did not answer"); return kNoAnswer;
    }
    return kFailed;
}

// Sends the changes without COM, which wmain has not started at this point. Each given option sets
// its bit in fields along with its value, so an empty header or a progress of 0 is a change like
// any other, while an unset bit marks a value that was not given.
int UpdateTagged(const std::wstring& tag, const Request& request) {
    nubelo::TagLetter update;
    update.kind = nubelo::LetterKind::Update;
    update.tag = U16(tag);
    if (request.header) update.fields |= nubelo::kUpdateHeader, update.header = U16(*request.header);
    if (request.body) update.fields |= nubelo::kUpdateBody, update.body = U16(*request.body);
    if (request.icon) update.fields |= nubelo::kUpdateIcon, update.icon = short(*request.icon);
    if (request.progress) update.fields |= nubelo::kUpdateProgress, update.progress = *request.progress;
    if (request.iconFile) {
        // The popup's program reads it from its own folder: the path goes whole.
        std::wstring full(32768, L'\0');
        const DWORD n = GetFullPathNameW(request.iconFile->c_str(), DWORD(full.size()), full.data(), nullptr);
        // GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too
        // small. Both leave full empty, and the path is then sent as it was typed.
        full.resize(n > 0 && n < full.size() ? n : 0);
        update.fields |= nubelo::kUpdateIconFile;
        update.iconFile = U16(full.empty() ? *request.iconFile : full);
    }
    // The icon path is measured after it has been made absolute, so a short relative path can
    // exceed the limit in a deep folder. Nothing is sent in that case.
    if (update.header.size() > nubelo::kMaxLetterText || update.body.size() > nubelo::kMaxLetterText ||
        update.iconFile.size() > nubelo::kMaxLetterText) {
        Error(L"a text of --update is longer than " + std::to_wstring(nubelo::kMaxLetterText) + L" characters");
        return kBadUsage;
    }
    return Reached(popup_letters::Update(update));
}

// The journal's outcome for the tag, through Nubelo.History where the DLL has
// it; nothing otherwise.
std::optional<std::wstring> JournalOutcome(const std::wstring& tag) {
    // Uses the class through its ProgID and IDispatch, so this program needs no declaration of its
    // interface. A failure at any step gives nothing instead of an error. COM must be running on
    // this thread.
    CLSID clsid{};
    IDispatch* history = nullptr;
    if (FAILED(CLSIDFromProgID(L"Nubelo.History", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&history))))
        return std::nullopt;
    std::optional<std::wstring> outcome;
    auto call = [](IDispatch* on, const wchar_t* member, WORD kind, VARIANT* arg, VARIANT* out) {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(member);
        if (FAILED(on->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return false;
        // The call passes one argument or none, never a named one; arg doubles as an array of one
        // element.
        DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0};
        return SUCCEEDED(on->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, out, nullptr, nullptr));
    };
    VARIANT arg, entry, result;
    // Every variant is made empty first, because the chain of && below may stop early and
    // VariantClear then still runs on all three.
    VariantInit(&arg);
    VariantInit(&entry);
    VariantInit(&result);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocStringLen(tag.data(), UINT(tag.size()));
    // Each step depends on the one before: Find has to return an object before its Result can be
    // read, and Result has to be a text. A type other than the expected one leaves outcome empty.
    if (arg.bstrVal && call(history, L"Find", DISPATCH_METHOD, &arg, &entry) && entry.vt == VT_DISPATCH &&
        entry.pdispVal && call(entry.pdispVal, L"Result", DISPATCH_PROPERTYGET, nullptr, &result) &&
        result.vt == VT_BSTR)
        outcome = std::wstring(result.bstrVal ? result.bstrVal : L"", SysStringLen(result.bstrVal));
    // The text has been copied into outcome, so the variants can go: clearing them frees the
    // strings, the tag's BSTR included, and releases the entry.
    VariantClear(&result);
    VariantClear(&entry);
    VariantClear(&arg);
    history->Release();
    return outcome;
}

// Waits for a popup that may belong to another process, then prints and exits just as Show does
// for its own, so a script can treat both alike. After a timeout nothing is printed; code 4 is the
// only sign.
int ResultOf(const std::wstring& tag, std::optional<long> timeoutSeconds) {
    std::optional<DWORD> timeoutMs;
    // Without --timeout the optional stays empty, which is kept apart from --timeout 0. Number has
    // limited the seconds, so the product fits: 30 gives 30000.
    if (timeoutSeconds) timeoutMs = DWORD(*timeoutSeconds) * 1000u;
    const popup_letters::Outcome outcome =
        popup_letters::WaitForResult(tag, timeoutMs, [&] { return JournalOutcome(tag); });
    if (outcome.kind == popup_letters::Outcome::TimedOut) return kTimedOut;
    if (outcome.kind == popup_letters::Outcome::NoAnswer) return Reached(popup_letters::Reach::NoAnswer);
    Write(STD_OUTPUT_HANDLE, outcome.result + L"\n");
    return CodeOf(outcome.result);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Skips the program name; with an argc of 0 there is none to skip and the list is empty.
    const std::vector<std::wstring> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Has to come before Parse, which does not know --history and would refuse it as an unknown
    // option.
    if (popup_history::Asked(args)) {
        // The comma runs Error first and then returns kFailed.
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Error(L"cannot start COM"), kFailed;
        const int code = popup_history::Print(
            args, [](const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }, Error);
        CoUninitialize();
        return code;
    }
    const Parsed parsed = Parse(args);
    // Tested before help, so a command line with both an error and --help exits with 2 and prints
    // no usage.
    if (!parsed.error.empty()) {
        Error(parsed.error + L" (--help lists the options)");
        return kBadUsage;
    }
    if (parsed.help) {
        Write(STD_OUTPUT_HANDLE, kUsage);
        return 0;
    }
    // Comes after the full check, so a bad option is reported here, where there are handles to
    // write to, and no copy is started for it. Detach gets the original arguments because the copy
    // parses them anew.
    if (parsed.detach) return Detach(args);
    if (parsed.mode == Mode::Update) return UpdateTagged(parsed.target, parsed.request);
    if (parsed.mode == Mode::Close) return Reached(popup_letters::Close(parsed.target));
    // Show and the journal lookup need COM on this thread. The modes that return above do without
    // it, so each path that starts COM also reaches its CoUninitialize.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        Error(L"cannot start COM");
        return kFailed;
    }
    const int code = parsed.mode == Mode::Result ? ResultOf(parsed.target, parsed.timeout)
                                                 : Show(parsed.request, parsed.detachedEvent);
    CoUninitialize();
    return code;
}
