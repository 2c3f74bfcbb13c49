// The desktop and toolkit as one simulated thread sees them. Private to the
// sim: tests reach them as Thread::Desktop() and Thread::Toolkit().
#pragma once

#include <functional>

#include "platform/desktop.h"
#include "platform/sim/world.h"

namespace nubelo::sim {

class World;
class Thread;

class ThreadDesktop final : public Desktop {
public:
    ThreadDesktop(World& world, Thread& thread) : world_(world), thread_(thread) {}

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
    UserNotificationState QueryUserNotificationState() override;
    void PlaySoundAsync(const SoundRequest& sound) override;
    SystemColours ReadSystemColours() override;
    int64_t UtcNowMs() override;
    std::optional<uint32_t> LastInputTick() override;
    std::unique_ptr<JournalFiles> OpenJournal() override;
    std::vector<WindowHandle> FindMailboxes(const std::u16string& key) override;
    LetterSent SendLetter(WindowHandle mailbox, const std::vector<uint8_t>& letter, int timeoutMs,
                          int32_t& reply) override;
    std::unique_ptr<DesktopLock> LockDesktopWide(const std::u16string& name, int timeoutMs) override;
    std::unique_ptr<SharedSection> OpenListingSection(size_t size) override;
    uint32_t ProcessId() override;
    uint32_t WindowProcessId(WindowHandle h) override;

private:
    // A message the call sends to a window of the calling thread: the host's
    // window procedure runs.
    void SendToOwnWindow(WindowHandle h, const char* message);
    // A change of the window's place or rank: now when the window is the
    // calling thread's or its thread waits in a message loop, else when its
    // thread next pumps.
    void OnOwnersTurn(World::Record& r, std::function<void(World::Record&)> change);

    World& world_;
    Thread& thread_;
};

// The shared journal as one thread opens it.
class SimJournalFiles final : public JournalFiles {
public:
    SimJournalFiles(World& world, Thread& thread) : world_(world), thread_(thread) {}
    ~SimJournalFiles() override;
    Lock TryLock() override;
    void Unlock() override;
    Read ReadEnd(int generation, size_t maxBytes, std::string& bytes, bool& whole) override;
    bool Append(std::string_view bytes) override;
    bool Rotate() override;
    uint64_t MonotonicMs() override;
    void Sleep(int milliseconds) override;

private:
    World& world_;
    Thread& thread_;
};

class ThreadToolkit final : public Toolkit {
public:
    ThreadToolkit(World& world, Thread& thread) : world_(world), thread_(thread) {}
    PopupWindow* CreatePopupWindow(std::shared_ptr<PopupEvents> events) override;
    bool Show(PopupWindow& window, bool modal) override;
    std::unique_ptr<ThreadTimer> StartThreadTimer(uint64_t periodMs, std::function<void()> tick) override;
    bool RunUntil(const std::function<bool()>& done, int64_t timeoutMs) override;
    std::unique_ptr<Mailbox> OpenMailbox(const std::u16string& key, LetterAnswer answer) override;

private:
    World& world_;
    Thread& thread_;
};

}  // namespace nubelo::sim
