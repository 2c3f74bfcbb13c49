// The system side of a notification's manners, with the popup engine and
// the Win32 platform linked in directly (no COM): what the shell answers,
// sounds that must never hold up the popup's thread, and the colours a
// "system" theme draws with.
//
//   manners_host state              prints the shell's answer, as the popups see it
//   manners_host sounds FOLDER      starts the awkward sounds, each with its name,
//                                   then checks that the thread still pumps
//   manners_host colours            the system's colours that a "system" theme uses
//
// Every wait polls with a bound and exits 2 when it runs out.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host_support.h"
#include "platform/win32/win32_platform.h"
#include "popup/manners.h"

namespace nubelo {
namespace {

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

const char* StateName(UserNotificationState state) {
    switch (state) {
    case UserNotificationState::NotPresent: return "NotPresent";
    case UserNotificationState::Busy: return "Busy";
    case UserNotificationState::RunningDirect3DFullScreen: return "RunningDirect3DFullScreen";
    case UserNotificationState::PresentationMode: return "PresentationMode";
    case UserNotificationState::AcceptsNotifications: return "AcceptsNotifications";
    case UserNotificationState::QuietTime: return "QuietTime";
    case UserNotificationState::App: return "App";
    }
    return "?";
}

int State() {
    const UserNotificationState state = win32::SharedDesktop().QueryUserNotificationState();
    host::Line("STATE=%s", StateName(state));
    host::Line("SHOWS-NORMAL=%d", ShowsNow(Priority::Normal, state) ? 1 : 0);
    return 0;
}

// A tiny valid wave file: 8-bit mono, a few silent samples.
bool WriteWave(const std::wstring& path) {
    const unsigned char wave[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                                  1, 0, 8, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 128, 128, 128, 128};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, wave, sizeof wave, &written, nullptr) && written == sizeof wave;
    CloseHandle(file);
    return ok;
}

int Sounds(const std::wstring& folder) {
    const std::wstring wave = folder + L"\\chime.wav";
    if (!WriteWave(wave)) return host::Line("NO-WAVE"), 3;
    struct Case {
        const char* what;
        std::u16string setting;
    };
    const std::vector<Case> cases = {
        {"alias", u"SystemAsterisk"},
        {"missing-alias", u"NoSuchSoundAnywhere"},
        {"wave", U16(wave)},
        {"missing-file", U16(folder + L"\\missing.wav")},
        {"folder", U16(folder)},
        {"fifo", U16(folder + L"\\fifo")},  // a Unix FIFO nobody writes to
        {"device", u"\\\\.\\NUL"},
        {"console", u"CON"},
        {"pipe", u"\\\\.\\pipe\\nubelo-nobody-listens"},
        {"huge-alias", std::u16string(1 << 20, u'a')},
        {"huge-path", u"C:\\" + std::u16string(1 << 20, u'b') + u".wav"},
    };
    // The thread's own timer ticks while it pumps: a sound that held the
    // thread up would stop it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    Desktop& desktop = win32::SharedDesktop();
    for (const Case& c : cases) {
        if (const std::optional<SoundRequest> sound = SoundFor(c.setting)) desktop.PlaySoundAsync(*sound);
        host::Line("STARTED %s", c.what);
    }
    int ticks = 0;
    const ULONGLONG end = GetTickCount64() + 30000;
    MSG msg;
    while (ticks < 5 && GetTickCount64() < end) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        if (msg.message == WM_TIMER) ++ticks;
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, timer);
    if (ticks < 5) return host::Line("TIMEOUT"), 2;
    host::Line("THREAD-PUMPS=1");
    return 0;
}

std::string Rgb(COLORREF c) {
    return std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " + std::to_string(GetBValue(c));
}

// The colours a "system" theme draws with, as the system has them now.
int Colours() {
    host::Line("WINDOW-COLOUR=%s", Rgb(GetSysColor(COLOR_WINDOW)).c_str());
    host::Line("TEXT-COLOUR=%s", Rgb(GetSysColor(COLOR_WINDOWTEXT)).c_str());
    host::Line("HIGHLIGHT-COLOUR=%s", Rgb(GetSysColor(COLOR_HIGHLIGHT)).c_str());
    return 0;
}

}  // namespace
}  // namespace nubelo

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.empty()) return host::Line("usage: manners_host state|sounds FOLDER|colours"), 64;
    if (args[0] == L"state") return nubelo::State();
    if (args[0] == L"sounds" && args.size() > 1) return nubelo::Sounds(args[1]);
    if (args[0] == L"colours") return nubelo::Colours();
    host::Line("unknown command");
    return 64;
}
