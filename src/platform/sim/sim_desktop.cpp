/*
 * Answers the desktop, toolkit and journal calls of one simulated thread out of the World that all
 * threads share. Windows are found by handle at each use, since yielding or running a window
 * procedure may destroy them. Many calls yield first, so that another thread due at the same
 * moment can act before the read or change, and many add to the thread's counters for tests to
 * check. Changes to another thread's window may be queued for that thread. Time is virtual:
 * sleeps, and the nested message loops of RunUntil and a modal Show, hand control to the World.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/ascii_text.h"
#include "platform/sim/memory_section.h"
#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"

namespace nubelo::sim {

namespace {

// The ANSI code page of the simulated system is Latin-1.
std::string ToAnsi(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    // One byte for each UTF-16 unit, so the length stays the same: U+00E9 becomes byte E9, U+20AC
    // becomes '?', and a surrogate pair becomes two.
    for (char16_t c : text) out += c <= 0xFF ? char(c) : '?';
    return out;
}

// The result is terminated whenever anything is written, and the count leaves out the terminator:
// "Nubelo" into 5 bytes gives "Nube" and 4. A null buffer or a capacity below 1 gives 0 and writes
// nothing.
int CopyOut(const std::string& text, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    int n = std::min<int>(int(text.size()), capacity - 1);
    std::memcpy(buffer, text.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}

}  // namespace

void ThreadDesktop::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    ++thread_.Counters().walks;
    world_.MaybeYield(thread_);
    // Like the real call, the walk visits the windows that exist when it
    // starts; one destroyed meanwhile is still visited and reads as empty.
    const std::vector<WindowHandle> snapshot = world_.zorder_;
    for (WindowHandle h : snapshot)
        if (!visit(h)) break;
}

// Runs the host's procedure for a window of the calling thread; windows of other threads get no
// message. The procedure may destroy the window, so callers must look up the record after this
// call and not before.
void ThreadDesktop::SendToOwnWindow(WindowHandle h, const char* message) {
    World::Record* r = world_.Find(h);
    if (!r || r->owner != &thread_ || !r->procedure) return;
    // The copy keeps the function alive if the procedure replaces itself or its record goes.
    const auto procedure = r->procedure;  // the host's code may change or destroy anything
    procedure(message);
}

// Applies a change at once when the window is the caller's own or its owner takes messages at this
// moment; otherwise the change waits in the owner's queue.
void ThreadDesktop::OnOwnersTurn(World::Record& r, std::function<void(World::Record&)> change) {
    if (r.owner == &thread_ || world_.TakesMessagesNow(*r.owner)) {
        change(r);
        return;
    }
    // Queued for the owner, as a window position for another thread is
    // asynchronously: it lands when that thread next pumps, if the window
    // is still there.
    const WindowHandle h = r.handle;
    // The queued work carries the handle and not the record, which may be gone by the time it
    // runs.
    r.owner->Post([this, h, change = std::move(change)] {
        if (World::Record* later = world_.Find(h)) change(*later);
    });
}

// On failure the list comes back empty, not with its old contents, and the call is not counted.
bool ThreadDesktop::ListTopLevelWindows(std::vector<WindowHandle>& handles) {
    world_.MaybeYield(thread_);
    handles.clear();
    if (!world_.handleListsWork_) return false;
    ++thread_.Counters().handleLists;
    handles = world_.zorder_;
    return true;
}

int ThreadDesktop::GetWindowTextLengthA(WindowHandle h) {
    ++thread_.Counters().titleLengthReads;
    SendToOwnWindow(h, "WM_GETTEXTLENGTH");
    World::Record* r = world_.Find(h);
    if (!r) return 0;
    int n = int(ToAnsi(r->title).size());
    // Lets a test change the title between the length read and the text read, once: this call
    // still returns the old length, and the next GetWindowTextA sees the new title.
    if (r->titleAfterLengthRead) {
        r->title = *r->titleAfterLengthRead;
        r->titleAfterLengthRead.reset();
    }
    return n;
}

int ThreadDesktop::GetWindowTextA(WindowHandle h, char* buffer, int capacity) {
    ++thread_.Counters().titleReads;
    SendToOwnWindow(h, "WM_GETTEXT");
    World::Record* r = world_.Find(h);
    if (!r) {
        // A vanished window reads as an empty string, so a caller that ignores the count does not
        // see stale text. GetClassNameA differs: it leaves the buffer untouched.
        if (buffer && capacity > 0) buffer[0] = '\0';
        return 0;
    }
    return CopyOut(ToAnsi(r->title), buffer, capacity);
}

int ThreadDesktop::GetClassNameA(WindowHandle h, char* buffer, int capacity) {
    ++thread_.Counters().classReads;
    World::Record* r = world_.Find(h);
    if (!r) return 0;
    return CopyOut(r->className, buffer, capacity);
}

bool ThreadDesktop::IsWindowVisible(WindowHandle h) {
    World::Record* r = world_.Find(h);
    return r && r->visible;
}

bool ThreadDesktop::IsCallingThreadWindow(WindowHandle h) {
    World::Record* r = world_.Find(h);
    return r && r->owner == &thread_;
}

// The simulated code page is Latin-1.
std::u16string ThreadDesktop::AnsiToUtf16(const std::string& text) { return WidenAscii(text); }

PixelRect ThreadDesktop::GetWorkArea() {
    ++thread_.Counters().workAreaReads;
    world_.MaybeYield(thread_);
    return world_.workArea_;
}

// With a work area starting at (0, 40), a normal window at (100, 140) reads as (100, 100), while
// GetWindowRect gives (100, 140). A tool window, as the popups are, reads the same from both.
PixelRect ThreadDesktop::GetNormalRect(WindowHandle h) {
    ++thread_.Counters().normalRectReads;
    world_.MaybeYield(thread_);
    World::Record* r = world_.Find(h);
    if (!r) return {};
    if (r->toolWindow) return r->rect;
    // Workspace coordinates: they count from the work area's top-left corner.
    const PixelRect& area = world_.workArea_;
    return {r->rect.left - area.left, r->rect.top - area.top, r->rect.right - area.left,
            r->rect.bottom - area.top};
}

PixelRect ThreadDesktop::GetWindowRect(WindowHandle h) {
    ++thread_.Counters().windowRectReads;
    World::Record* r = world_.Find(h);
    return r ? r->rect : PixelRect{};
}

void ThreadDesktop::MoveWindow(WindowHandle h, int x, int y, int width, int height, bool) {
    world_.MaybeYield(thread_);
    SendToOwnWindow(h, "WM_WINDOWPOSCHANGING");
    World::Record* r = world_.Find(h);
    if (!r) return;
    PixelRect next{x, y, x + width, y + height};
    // Compared and counted when asked, not when the move lands: repeating a move that is still
    // queued for another thread counts as changed again.
    if (next == r->rect) {
        ++thread_.Counters().movesUnchanged;
    } else {
        ++thread_.Counters().movesChanged;
        // A queued move refers to this desktop object, which must therefore live until the owner
        // pumps.
        OnOwnersTurn(*r, [this, next](World::Record& moved) {
            moved.rect = next;
            world_.WindowChangedUnderPointer(moved.handle);
        });
    }
}

void ThreadDesktop::RaiseTopmost(WindowHandle h) {
    ++thread_.Counters().raises;
    world_.MaybeYield(thread_);
    SendToOwnWindow(h, "WM_WINDOWPOSCHANGING");
    World::Record* r = world_.Find(h);
    if (!r) return;
    OnOwnersTurn(*r, [this](World::Record& raised) {
        raised.topmost = true;
        // Raising also shows the window, even one that was hidden.
        raised.visible = true;
        world_.ToTopOfBand(raised);
    });
}

void ThreadDesktop::PostClose(WindowHandle h) {
    ++thread_.Counters().closesPosted;
    world_.MaybeYield(thread_);
    world_.PostClose(h);
}

double ThreadDesktop::TwipsPerPixelX() { return world_.tppX_; }

LocalTime ThreadDesktop::Now() { return world_.LocalNow(); }

uint64_t ThreadDesktop::MonotonicMs() { return world_.now_; }

void ThreadDesktop::Sleep(int milliseconds) {
    ++thread_.Counters().sleeps;
    // A negative time counts as 0, and the sleep is still counted and still passes through the
    // World.
    uint64_t ms = milliseconds > 0 ? uint64_t(milliseconds) : 0;
    thread_.Counters().sleptMs += ms;
    world_.SleepOn(thread_, ms);
}

void ThreadDesktop::SetHandCursor() { ++thread_.Counters().handCursorSets; }

std::optional<std::u16string> ThreadDesktop::ReadInstallationPath() {
    ++thread_.Counters().registryReads;
    return world_.installationPath_;
}

std::u16string ThreadDesktop::FirstListedFile(const std::u16string& folder) {
    ++thread_.Counters().folderListings;
    return world_.files_.FirstListedFile(folder);
}

std::u16string ThreadDesktop::LookupFileName(const std::u16string& path) {
    return world_.files_.LookupFileName(path);
}

PictureRef ThreadDesktop::LoadPicture(const std::u16string& path) { return world_.files_.LoadPicture(path); }

// --- the thread's own timers -------------------------------------------------------

namespace {
// Scheduled by the world like a window's timer: it fires while its thread
// pumps, and ticks missed meanwhile are coalesced into one.
class SimThreadTimer final : public ThreadTimer {
public:
    // The thread's list holds a plain pointer to the member timer_, so this object must stay at
    // one address while it lives; StartThreadTimer keeps it on the heap.
    SimThreadTimer(std::vector<Thread::TimerOfThread*>& list, uint64_t periodMs, std::function<void()> tick,
                   uint64_t now, uint64_t seq)
        : list_(list) {
        timer_.periodMs = periodMs;
        timer_.due = now + periodMs;
        timer_.seq = seq;
        timer_.tick = std::move(tick);
        list_.push_back(&timer_);
    }
    // Taken off the list before timer_ is destroyed, so the World does not follow a dead pointer.
    // The thread that owns the list must outlive the timer.
    ~SimThreadTimer() override { list_.erase(std::remove(list_.begin(), list_.end(), &timer_), list_.end()); }

private:
    std::vector<Thread::TimerOfThread*>& list_;
    Thread::TimerOfThread timer_;
};
}  // namespace

std::unique_ptr<ThreadTimer> ThreadToolkit::StartThreadTimer(uint64_t periodMs, std::function<void()> tick) {
    if (thread_.process().Killed()) return nullptr;
    return std::make_unique<SimThreadTimer>(thread_.threadTimers_, periodMs, std::move(tick), world_.Now(),
                                            world_.NextSeq());
}

// Pumps the calling thread's messages until done() holds, the time is up or a quit arrives. A
// negative timeout sets no deadline.
bool ThreadToolkit::RunUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    if (World::Current() != &thread_)
        throw std::logic_error("sim: a message loop must run on its simulated thread (use Thread::Post)");
    if (done()) return true;
    bool timedOut = false;
    // The loop wakes at its deadline even when nothing else is due then.
    std::unique_ptr<ThreadTimer> deadline;
    // The timer is periodic, but its first tick sets a flag that stays set, and the timer goes
    // when this function returns. It is declared after the flag it refers to, so it is destroyed
    // first.
    if (timeoutMs >= 0) deadline = StartThreadTimer(uint64_t(timeoutMs), [&] { timedOut = true; });
    const std::optional<int> quit = world_.PumpNested(thread_, [&] { return timedOut || done(); });
    if (quit) thread_.PostQuit(*quit);  // for the loop outside
    // Asked once more, so a condition met at the same moment as the deadline or a quit still
    // counts as success.
    return done();
}

// --- toolkit ------------------------------------------------------------------------

PopupWindow* ThreadToolkit::CreatePopupWindow(std::shared_ptr<PopupEvents> events) {
    if (!events || thread_.process().Killed()) return nullptr;
    // The record comes before the window, whose constructor looks it up to set the title and size.
    World::Record& r = world_.NewRecord(thread_);
    auto window = std::make_unique<SimPopupWindow>(world_, thread_, r.handle, std::move(events));
    r.popup = window.get();
    r.className = "NubeloPopup";
    r.toolWindow = true;
    // The World owns the window and the thread keeps a plain pointer, which has to be read before
    // the move below empties the unique_ptr.
    thread_.popups_.push_back(window.get());
    world_.popups_.push_back(std::move(window));
    return r.popup;
}

// A window can be shown once: shown_ is set here and Hide does not clear it, so a second Show
// returns false. So do a window of another thread and a destroyed one.
bool ThreadToolkit::Show(PopupWindow& window, bool modal) {
    auto* w = dynamic_cast<SimPopupWindow*>(&window);
    if (!w || &w->Owner() != &thread_ || w->Destroyed() || w->Shown()) return false;
    // Checked before shown_ is set, so that a refused modal show leaves the window as it was.
    if (modal && World::Current() != &thread_)
        throw std::logic_error("sim: a modal Show must run on its simulated thread (use Thread::Post)");
    w->shown_ = true;
    w->modal_ = modal;
    auto events = w->events_;  // the window may close from inside its own load
    // As the window system's frames do, an exception from an event stops
    // that event only: the window is shown, and the show succeeds.
    auto raise = [&](const char* what, void (PopupEvents::*event)()) {
        try {
            (events.get()->*event)();
        } catch (...) {
            world_.RecordError(std::string(what) + " threw");
        }
    };
    raise("OnLoad", &PopupEvents::OnLoad);
    // OnLoad may have closed the window, and then no resize follows.
    if (!w->Destroyed()) {
        ++w->resizeEvents_;
        raise("OnResize", &PopupEvents::OnResize);
    }
    // Visible only after both events, so the handlers can lay out and place the window before it
    // appears. If they destroyed it there is no record, and the show still returns true.
    if (World::Record* r = world_.Find(w->HandleValue())) r->visible = true;
    if (!modal) return true;
    // A modal show never returns while its window stands; a quit ends the
    // loop, the window closes as a close request closes it, and the quit is
    // posted again for the loop outside.
    const std::optional<int> quit = world_.PumpNested(thread_, [w] { return w->Destroyed(); });
    if (quit) {
        w->Close();
        // Does nothing when Close has finished the job. If a close was already under way, Close
        // returned at once and this call takes the window down.
        w->Destroy();
        thread_.PostQuit(*quit);
    }
    return true;
}

UserNotificationState ThreadDesktop::QueryUserNotificationState() {
    ++thread_.Counters().userStateQueries;
    return world_.userState_;
}

void ThreadDesktop::PlaySoundAsync(const SoundRequest& sound) {
    // Nothing is played: the request is stored with its virtual time and thread for tests to look
    // at.
    world_.sounds_.push_back({sound, world_.Now(), thread_.Id()});
}

SystemColours ThreadDesktop::ReadSystemColours() { return world_.colours_; }

// The first opening fixes the size for all and fills the section with zeros. If it asks for 4096
// bytes, a later 1024 gets a view of the first 1024 and a later 8192 gets nullptr. Only the view
// that made the bytes reports Created.
std::unique_ptr<SharedSection> ThreadDesktop::OpenListingSection(size_t size) {
    const bool created = !world_.listingSection_;
    if (created) world_.MakeListingSection(std::vector<unsigned char>(size));
    if (world_.listingSection_->size() < size) return nullptr;
    return std::make_unique<MemorySection>(world_.listingSection_, size, created);
}

uint32_t ThreadDesktop::ProcessId() { return static_cast<uint32_t>(thread_.process().Id()); }

uint32_t ThreadDesktop::WindowProcessId(WindowHandle h) {
    World::Record* r = world_.Find(h);
    // 0 stands for a window that is gone or has no owner.
    return r && r->owner ? static_cast<uint32_t>(r->owner->process().Id()) : 0;
}

}  // namespace nubelo::sim

namespace nubelo::sim {

int64_t ThreadDesktop::UtcNowMs() { return world_.UtcNowMs(); }

std::optional<uint32_t> ThreadDesktop::LastInputTick() { return world_.lastInput_; }

std::unique_ptr<JournalFiles> ThreadDesktop::OpenJournal() {
    if (world_.journal_.noFolder) return nullptr;
    return std::make_unique<SimJournalFiles>(world_, thread_);
}

SimJournalFiles::~SimJournalFiles() {
    // The journal holds a plain pointer to its lock holder, so the lock must be given up before
    // this object goes.
    if (world_.journal_.lockOwner == this) Unlock();
}

// Makes one attempt without waiting. Taking a lock this object already holds gives Taken again,
// and one Unlock then frees it.
JournalFiles::Lock SimJournalFiles::TryLock() {
    world_.MaybeYield(thread_);
    SimJournal& j = world_.journal_;
    if (j.noLock) return Lock::Unavailable;
    // A killed process's lock counts as free. The thread pointer may be followed here because it
    // is set together with lockOwner.
    if (j.lockOwner && j.lockThread->process().Killed()) j.lockOwner = nullptr;
    if (j.heldOutside || (j.lockOwner && j.lockOwner != this)) return Lock::Held;
    j.lockOwner = this;
    j.lockThread = &thread_;
    return Lock::Taken;
}

void SimJournalFiles::Unlock() {
    SimJournal& j = world_.journal_;
    if (j.lockOwner != this) return;
    j.lockOwner = nullptr;
    j.lockThread = nullptr;
}

// Reads the last maxBytes of a generation: 0 is the file being appended to, 1 the one before it.
// From 10 bytes with a limit of 4 come bytes 6 to 9 and whole is false, so the text may start in
// the middle of a record. When nothing is read, bytes is empty and whole is true.
JournalFiles::Read SimJournalFiles::ReadEnd(int generation, size_t maxBytes, std::string& bytes, bool& whole) {
    world_.MaybeYield(thread_);
    SimJournal& j = world_.journal_;
    bytes.clear();
    whole = true;
    if (generation < 0 || generation > 1 || !j.exists[generation]) return Read::Missing;
    if (j.unreadable) return Read::Failed;
    const std::string& file = j.generation[generation];
    whole = file.size() <= maxBytes;
    bytes = whole ? file : file.substr(file.size() - maxBytes);
    return Read::Done;
}

bool SimJournalFiles::Append(std::string_view bytes) {
    world_.MaybeYield(thread_);
    SimJournal& j = world_.journal_;
    if (j.unwritable || j.unreadable) return false;
    j.exists[0] = true;
    // Simulates a write cut short, once: with a tear at 3, a 10-byte append leaves its first 3
    // bytes in the file and returns false. A failed append may thus have left part of a record
    // behind.
    if (j.tearNextAppend) {
        j.generation[0].append(bytes.substr(0, std::min(*j.tearNextAppend, bytes.size())));
        j.tearNextAppend.reset();
        return false;
    }
    j.generation[0].append(bytes);
    ++j.appends;
    return true;
}

// The current file replaces the previous one, whose contents are lost. Generation 0 is then
// missing until the next Append, so a second Rotate straight after fails and does not wipe
// generation 1.
bool SimJournalFiles::Rotate() {
    world_.MaybeYield(thread_);
    SimJournal& j = world_.journal_;
    if (j.unwritable || j.unreadable || !j.exists[0]) return false;
    j.generation[1] = std::move(j.generation[0]);
    // A moved-from string has unspecified contents, so it is emptied explicitly.
    j.generation[0].clear();
    j.exists[1] = true;
    j.exists[0] = false;
    ++j.rotations;
    return true;
}

uint64_t SimJournalFiles::MonotonicMs() { return world_.now_; }

// Passes virtual time like ThreadDesktop::Sleep, but does not add to the thread's sleep counters.
void SimJournalFiles::Sleep(int milliseconds) { world_.SleepOn(thread_, milliseconds > 0 ? uint64_t(milliseconds) : 0); }

}  // namespace nubelo::sim
