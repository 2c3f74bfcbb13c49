// The desktop seam over user32, GDI, the registry and the file system.
//
// Calls on windows of other threads never wait on those threads: a peer whose
// thread has stopped pumping messages, in this process or another, cannot
// freeze the caller. Stateless apart from one per-thread title read held for
// the immediately following copy, so one instance serves every thread.
#pragma once

#include "platform/desktop.h"

namespace nubelo::win32 {

class Win32Desktop final : public Desktop {
public:
    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override;
    bool ListTopLevelWindows(std::vector<WindowHandle>& handles) override;
    int GetWindowTextLengthA(WindowHandle h) override;
    int GetWindowTextA(WindowHandle h, char* buffer, int capacity) override;
    int GetClassNameA(WindowHandle h, char* buffer, int capacity) override;
    bool IsWindowVisible(WindowHandle h) override;
    bool IsCallingThreadWindow(WindowHandle h) override;
    std::u16string AnsiToUtf16(const std::string& text) override;

    PixelRect GetWorkArea() override;
    PixelRect GetNormalRect(WindowHandle h) override;
    PixelRect GetWindowRect(WindowHandle h) override;
    void MoveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) override;
    void RaiseTopmost(WindowHandle h) override;
    void PostClose(WindowHandle h) override;
    double TwipsPerPixelX() override;

    LocalTime Now() override;
    uint64_t MonotonicMs() override;
    void Sleep(int milliseconds) override;
    void SetHandCursor() override;

    std::optional<std::u16string> ReadInstallationPath() override;
    std::u16string FirstListedFile(const std::u16string& folder) override;
    std::u16string LookupFileName(const std::u16string& path) override;
    PictureRef LoadPicture(const std::u16string& path) override;

    // desktop_manners.cpp
    UserNotificationState QueryUserNotificationState() override;
    void PlaySoundAsync(const SoundRequest& sound) override;
    SystemColours ReadSystemColours() override;

    // desktop_journal.cpp
    int64_t UtcNowMs() override;
    std::optional<uint32_t> LastInputTick() override;
    std::unique_ptr<JournalFiles> OpenJournal() override;

    std::vector<WindowHandle> FindMailboxes(const std::u16string& key) override;
    LetterSent SendLetter(WindowHandle mailbox, const std::vector<uint8_t>& letter, int timeoutMs,
                          int32_t& reply) override;
    std::unique_ptr<DesktopLock> LockDesktopWide(const std::u16string& name, int timeoutMs) override;
    // listing_section.cpp
    std::unique_ptr<SharedSection> OpenListingSection(size_t size) override;
    uint32_t ProcessId() override;
    uint32_t WindowProcessId(WindowHandle h) override;
};

}  // namespace nubelo::win32
