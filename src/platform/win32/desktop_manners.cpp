// The shell, sound and colour half of the desktop seam: what a notification
// asks of the system to mind the user.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <memory>
#include <new>

#include "platform/win32/system_library.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_desktop.h"

namespace nubelo::win32 {
namespace {


// The shell's query, looked up at run time: older systems and Wine may lack
// it. shell32 stays loaded for the process once the query has been used.
using QueryState = HRESULT(WINAPI*)(QUERY_USER_NOTIFICATION_STATE*);
QueryState ShellQuery() {
    static const QueryState query =
        SystemFunction<QueryState>(HoldSystemLibrary(L"shell32.dll"), "SHQueryUserNotificationState");
    return query;
}

UserNotificationState FromShell(QUERY_USER_NOTIFICATION_STATE state) {
    switch (state) {
    case QUNS_NOT_PRESENT: return UserNotificationState::NotPresent;
    case QUNS_BUSY: return UserNotificationState::Busy;
    case QUNS_RUNNING_D3D_FULL_SCREEN: return UserNotificationState::RunningDirect3DFullScreen;
    case QUNS_PRESENTATION_MODE: return UserNotificationState::PresentationMode;
    case QUNS_QUIET_TIME: return UserNotificationState::QuietTime;
    case QUNS_APP: return UserNotificationState::App;
    default: return UserNotificationState::AcceptsNotifications;
    }
}

// A file that can be a sound: it exists, and it is a file on a disk, not a
// folder, a device or a pipe, whose opening could wait for ever. Its size is
// read before anything opens it: a sound has at least its header, while a
// FIFO that a Unix program made (which Wine shows as a file, and whose
// opening waits for a writer) and a device read as empty.
bool IsSoundFile(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
    constexpr DWORD kWaveHeaderBytes = 44;
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow < kWaveHeaderBytes) return false;
    const HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    return disk;
}

// The sound library, loaded by the first sound and held from then on: a
// sound may go on playing on its own thread after the call that started it.
using PlaySoundFunction = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
PlaySoundFunction SoundPlayer() {
    static const PlaySoundFunction play =
        SystemFunction<PlaySoundFunction>(HoldSystemLibrary(L"winmm.dll"), "PlaySoundW");
    return play;
}

struct SoundJob {
    SoundRequest sound;
    HMODULE module = nullptr;  // our own, held until the job has returned
};

// On a thread of the system's pool: looking the file up and starting the
// sound may wait (a slow network path, a sound still stopping), and none of
// that may hold up the popup's thread.
void CALLBACK PlaySoundJob(PTP_CALLBACK_INSTANCE instance, void* context) {
    std::unique_ptr<SoundJob> job(static_cast<SoundJob*>(context));
    // No default sound for a missing alias or file: silence instead.
    constexpr DWORD kQuiet = SND_ASYNC | SND_NODEFAULT;
    const wchar_t* name = WideChars(job->sound.name);
    if (const PlaySoundFunction play = SoundPlayer()) {
        if (job->sound.kind == SoundRequest::Kind::Alias) play(name, nullptr, SND_ALIAS | kQuiet);
        else if (IsSoundFile(name)) play(name, nullptr, SND_FILENAME | kQuiet);
    }
    ::FreeLibraryWhenCallbackReturns(instance, job->module);
}

}  // namespace

UserNotificationState Win32Desktop::QueryUserNotificationState() {
    const QueryState query = ShellQuery();
    QUERY_USER_NOTIFICATION_STATE state{};
    if (!query || FAILED(query(&state))) return UserNotificationState::AcceptsNotifications;
    return FromShell(state);
}

void Win32Desktop::PlaySoundAsync(const SoundRequest& sound) {
    if (sound.name.empty()) return;
    std::unique_ptr<SoundJob> job(new (std::nothrow) SoundJob);
    if (!job) return;
    try {
        job->sound = sound;
    } catch (...) {
        return;  // no memory for the name: silent
    }
    // The job runs this module's code: the module stays loaded until the
    // job has returned, whatever the host does meanwhile.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&PlaySoundJob)), &job->module))
        return;
    if (::TrySubmitThreadpoolCallback(&PlaySoundJob, job.get(), nullptr)) {
        job.release();
    } else {
        ::FreeLibrary(job->module);
    }
}

SystemColours Win32Desktop::ReadSystemColours() {
    SystemColours colours;
    colours.window = ::GetSysColor(COLOR_WINDOW);
    colours.windowText = ::GetSysColor(COLOR_WINDOWTEXT);
    colours.highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    colours.buttonText = ::GetSysColor(COLOR_BTNTEXT);
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    colours.highContrast = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                           (contrast.dwFlags & HCF_HIGHCONTRASTON);
    return colours;
}

}  // namespace nubelo::win32
