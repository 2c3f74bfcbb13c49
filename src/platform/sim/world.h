// The simulated desktop: a small model of the window system that the native
// tests run the popup's behaviour against, on a virtual clock.
//
// Driving it
// ----------
//   sim::World world;                        // clock at 0 ms, 1920x1040 work
//                                            // area, 15 twips per pixel
//   sim::Thread& a = world.AddThread();      // a new process with one thread
//   sim::Thread& b = world.AddThread(a.process());   // a second thread of it
//   StateOf(a)->request.DisplayTimeSeconds = 3;      // what Display puts do
//   a.Post([&] { ShowPopup(a.Desktop(), a.Toolkit(), StateOf(a), nullptr); });
//   world.Advance(500);                      // run everything due in 500 ms
//   auto popups = world.Popups();            // live popup windows, by handle
//   EXPECT_EQ(world.Window(popups[0]->Handle())->rect.top, ...);
//   world.PostClick(popups[0]->Handle(), Control::Exit);  // user input
//   world.Advance(0);                        // deliver what is due now
//
// Threads. Every simulated thread runs its code on an OS thread of its own,
// but only one of them (or the test, "the driver") runs at any moment: the
// baton passes at the points where a real thread would wait or where another
// thread could run in parallel. So the order of everything is deterministic,
// and a thread's code can block (Sleep, a modal loop) with its stack intact.
//   * Post(fn) queues fn as a message of the thread; Run(fn) also drives the
//     world until fn has returned. A thread's messages, timers and posted
//     WM_CLOSEs are dispatched one at a time while it pumps: while idle, or
//     inside a modal Show. Code that blocks (Sleep, modal Show) must run on
//     the thread (through Post/Run); other seam calls also work straight from
//     the test body.
//   * Sleep(ms) blocks only the calling thread; the world's clock goes on and
//     other threads run their due events meanwhile.
//   * Parallelism: at EnumWindows, the work-area and placement reads,
//     MoveWindow, RaiseTopmost, PostClose and the popup's SetTitle, a thread
//     lets every other thread with something due at the same virtual moment
//     run first (round robin). Two processes whose loads wake at the same
//     moment therefore both list the windows before either writes its title.
//   * SetHung(true): the thread stops pumping; its timers, posted messages and
//     a pending Sleep wake wait until SetHung(false).
//   * A move or raise of another thread's window (MoveWindow, RaiseTopmost)
//     is queued for the window's thread, as an asynchronous window position
//     is: applied at once while that thread waits in a message loop, and
//     only when it pumps again while it is hung, asleep or busy.
//   * PostQuit(code): a WM_QUIT for the thread. A message loop of the
//     toolkit that meets it ends (a modal Show closes its window by the
//     ordinary close path first) and posts it again for the loop outside;
//     the thread's own idle loop, the host's, takes it last: QuitsTaken().
//   * KillProcess: the process's windows vanish without any close handler and
//     its threads never run again.
//
// Order. Among everything due, the earliest runs first; at equal times posted
// messages and wakes go before timers, and then the order of scheduling.
// A timer fires one period after it was enabled, then every period; ticks
// missed while its thread was busy are coalesced into one, as WM_TIMER is.
//
// Windows. Top-level windows have a handle (int32, unique, increasing), an
// 8-bit title (stored as UTF-16, read through Latin-1 like an ANSI code page:
// characters beyond 0xFF read as '?'), a class, visibility, a rectangle in
// pixels, z-order with a topmost band, and an owner thread. A popup window
// keeps its position and size in whole pixels: SetTop(twips) snaps to the
// nearest pixel (halves to even) and Top() reads back pixels x factor, with the
// horizontal factor. The vertical factor exists only so that a test can set it
// apart from the horizontal one; nothing of the component may read it. Popups
// have the tool-window style; the normal rectangle of a window without it is
// in workspace coordinates (offset by the work area's top-left corner), its
// window rectangle and MoveWindow in screen coordinates.
//
// The pointer. MovePointer(x, y) puts it on a screen pixel (the window
// topmost there hears a pointer move); PointerAway() takes it off the screen
// without a word, as a leave that the window system never reports. A popup
// window's PointerOver() asks the world. A window that moves, resizes or
// shows under a resting pointer hears a pointer move too, at the same
// position: the move alone says nothing of the person's hand.
//
// Thread timers. The toolkit's StartThreadTimer gives a timer that belongs to
// the thread, not to a window: no walk sees it, and it fires like a window's
// timer while its thread pumps. Thread::ThreadTimers() counts the live ones.
//
// Mailboxes and locks. A mailbox (Toolkit::OpenMailbox) belongs to its
// thread and is no top-level window: no walk sees it. A letter to another
// thread's mailbox is answered when that thread next pumps, or while it waits
// for a reply or a lock of its own; the sender waits on the virtual clock
// meanwhile, at most its timeout. A letter to a mailbox of the sender's own
// thread is answered at once. A desktop-wide lock is taken by name; a waiter
// tries again every millisecond, and a lock of a killed process is free.
// FindMailboxes takes its list, then lets others due at the same moment run,
// so two threads that search at once both miss each other's new mailbox.
//
// The journal. Journal() holds the user's journal of outcomes as every
// simulated process sees it: its two generations, its lock, and what a test
// does to them (no folder, files that cannot be written or read, a lock that
// a process outside the world holds for good, an append torn short). Every
// call on it lets other threads with work at the same moment run first, so
// writers that close at once interleave between their calls.
//
// Input. LastInputTick changes with every click the test posts, every
// pointer move and every TypeKey.
//
// The listing section. Every process's OpenListingSection maps the same
// bytes (ListingSection()), as processes of one desktop map one named
// section; a section made too short for the size asked is not mapped.
// ProcessId() is the simulated process's Id().
//
// Inspecting. Window(h) gives a snapshot of any window; Popup(h) the popup
// window with its controls, timers and counts; Thread::Counters() the calls
// each thread made (walks, title reads, moves that changed something or
// nothing, ...). Files() is a small in-memory file system and
// SetInstallationPath the one registry value the icon reads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/sim/files.h"

namespace nubelo::sim {

class World;
class Thread;
class Process;
class SimPopupWindow;

// What the code under test keeps for a simulated thread or process (the
// component's per-thread state, the listing that the threads of a process
// share). The world holds it as long as the world lives and knows nothing of
// it. release, when set, runs at the world's shutdown while the thread's
// timers still exist, to let go of whatever holds them.
struct Attachment {
    std::shared_ptr<void> data;
    std::function<void()> release;
};

// What one thread asked of the window system.
struct CallCounts {
    uint64_t walks = 0;             // EnumWindows calls
    uint64_t handleLists = 0;       // lists that ListTopLevelWindows handed out
    uint64_t titleLengthReads = 0;  // GetWindowTextLengthA
    uint64_t titleReads = 0;        // GetWindowTextA
    uint64_t classReads = 0;        // GetClassNameA
    uint64_t workAreaReads = 0;
    uint64_t normalRectReads = 0;
    uint64_t windowRectReads = 0;
    uint64_t movesChanged = 0;      // MoveWindow that changed the rectangle
    uint64_t movesUnchanged = 0;    // MoveWindow that left it as it was
    uint64_t raises = 0;            // RaiseTopmost
    uint64_t closesPosted = 0;      // PostClose
    uint64_t sleeps = 0;
    uint64_t sleptMs = 0;
    uint64_t handCursorSets = 0;
    uint64_t registryReads = 0;
    uint64_t folderListings = 0;
    uint64_t userStateQueries = 0;  // QueryUserNotificationState
    uint64_t lettersSent = 0;       // SendLetter

    // Every listing of the popups: walks and cheap looks.
    uint64_t Listings() const { return walks + handleLists; }
};

// A snapshot of one top-level window.
struct WindowView {
    WindowHandle handle = 0;
    std::u16string title;
    std::string className;
    bool visible = false;
    bool topmost = false;
    PixelRect rect;
    int threadId = 0;
    int processId = 0;
    bool layered = false;
    uint8_t alpha = 255;
    bool isPopup = false;
};

class Process {
public:
    int Id() const { return id_; }
    World& world() { return world_; }
    const std::vector<Thread*>& Threads() const { return threads_; }
    bool Killed() const { return killed_; }
    Attachment& Attached() { return attached_; }

private:
    friend class World;
    friend class Thread;
    Process(World& w, int id);
    World& world_;
    int id_;
    bool killed_ = false;
    Attachment attached_;
    std::vector<Thread*> threads_;
};

class Thread {
public:
    ~Thread();
    int Id() const { return id_; }
    Process& process() { return process_; }
    Attachment& Attached() { return attached_; }
    nubelo::Desktop& Desktop() { return *desktop_; }
    nubelo::Toolkit& Toolkit() { return *toolkit_; }
    CallCounts& Counters() { return counters_; }

    // Queues fn as a message of this thread, run when it next pumps.
    void Post(std::function<void()> fn);
    // Post(fn), then drive the world until fn has returned or maxMs of virtual
    // time have passed. True when fn has returned.
    bool Run(std::function<void()> fn, uint64_t maxMs = 60000);

    void SetHung(bool hung) { hung_ = hung; }
    bool Hung() const { return hung_; }
    // A WM_QUIT posted to the thread, from its host or from another process.
    void PostQuit(int exitCode);
    // The exit codes of the quits that reached the host's own loop.
    const std::vector<int>& QuitsTaken() const { return quitsTaken_; }
    // The live popup windows of this thread, oldest first.
    std::vector<SimPopupWindow*> Popups() const;
    // How many ThreadTimers of this thread are running.
    size_t ThreadTimers() const { return threadTimers_.size(); }

    struct TimerOfThread {  // a ThreadTimer's schedule
        uint64_t periodMs = 0, due = 0, seq = 0;
        std::function<void()> tick;
    };

private:
    friend class World;
    friend class SimPopupWindow;
    friend class ThreadDesktop;
    friend class ThreadToolkit;
    Thread(World& w, Process& p, int id);

    enum class RunState { Pumping, Running, Sleeping, Yielded, Done };
    enum class MessageKind { Task, Close, Click, PointerMove, Quit };
    struct Message {
        MessageKind kind = MessageKind::Task;
        WindowHandle window = 0;
        Control control = Control::Form;
        int exitCode = 0;  // Quit
        std::function<void()> task;
        uint64_t due = 0;
        uint64_t seq = 0;
    };
    struct Handed {  // what the driver gives the thread when it passes the baton
        enum { None, Message, Timer, ThreadTimer } kind = None;
        SimPopupWindow* window = nullptr;
        TimerId timer = TimerId::Display;
        TimerOfThread* threadTimer = nullptr;
    };

    World& world_;
    Process& process_;
    int id_;
    Attachment attached_;
    std::unique_ptr<nubelo::Desktop> desktop_;
    std::unique_ptr<nubelo::Toolkit> toolkit_;
    CallCounts counters_;
    bool hung_ = false;
    std::vector<int> quitsTaken_;

    // Scheduling; touched only by whoever holds the baton.
    RunState run_ = RunState::Pumping;
    uint64_t wakeAt_ = 0;
    uint64_t wakeSeq_ = 0;
    std::deque<Message> queue_;
    Handed handed_;
    int loopDepth_ = 0;             // nested message loops running (0: the host's)
    std::optional<int> quitMet_;    // a quit that ends the innermost of them
    std::vector<SimPopupWindow*> popups_;  // every popup window it created
    std::vector<TimerOfThread*> threadTimers_;  // the live ThreadTimers
    struct PendingLetter {  // sent to one of its mailboxes, not yet answered
        WindowHandle mailbox = 0;
        std::vector<uint8_t> bytes;
        std::shared_ptr<std::optional<int32_t>> reply;  // empty: the mailbox was gone
        std::shared_ptr<bool> answered;
    };
    std::deque<PendingLetter> letters_;
    std::vector<std::shared_ptr<PopupEvents>> released_;  // freed after dispatch
    std::condition_variable cv_;
    std::thread worker_;
};

// The user's journal of outcomes, shared by every simulated process.
struct SimJournal {
    std::string generation[2];  // 0 the current one, 1 the older
    bool exists[2] = {false, false};
    bool noFolder = false;    // OpenJournal gives nullptr
    bool noLock = false;      // the lock cannot be had at all (no folder, no rights)
    bool unwritable = false;  // appends and renames fail (read-only folder, full disk)
    bool unreadable = false;  // held open without sharing: reads and writes fail
    bool heldOutside = false;  // a process outside the world holds the lock
    const void* lockOwner = nullptr;  // the open journal that holds it
    Thread* lockThread = nullptr;     // its thread: a killed process lets go
    // The next append writes only this many of its bytes, and fails.
    std::optional<size_t> tearNextAppend;
    uint64_t appends = 0;
    uint64_t rotations = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- processes and threads -------------------------------------------
    Process& AddProcess();
    Thread& AddThread(Process& process);
    Thread& AddThread();  // in a new process
    // The process's windows are destroyed without any close handler; its
    // threads run nothing any more.
    void KillProcess(Process& process);

    // --- the clock ----------------------------------------------------------
    uint64_t Now() const { return now_; }
    // Runs everything due up to Now() + ms; the clock ends at Now() + ms.
    void Advance(uint64_t ms);
    // Runs until cond holds (tested after every event) or maxMs have passed;
    // the clock stops where cond became true. Returns cond().
    bool RunUntil(const std::function<bool()>& cond, uint64_t maxMs);
    // The local date and time at virtual time 0.
    void SetLocalTimeBase(int year, int month, int day, double secondsSinceMidnight);
    LocalTime LocalNow() const;

    // --- the screen -------------------------------------------------------
    void SetWorkArea(PixelRect area) { workArea_ = area; }
    PixelRect WorkArea() const { return workArea_; }
    void SetTwipsPerPixel(double x, double y) { tppX_ = x; tppY_ = y; }
    // Whether ListTopLevelWindows hands out the list (true) or fails, as when
    // the system cannot give it: a world whose popups walk every period.
    void SetHandleListsWork(bool work) { handleListsWork_ = work; }
    double TwipsPerPixelX() const { return tppX_; }
    double TwipsPerPixelY() const { return tppY_; }  // never read by the component

    // --- windows ----------------------------------------------------------
    // Handles are handed out increasing from here (default 0x10010, step 2).
    void SetNextHandle(WindowHandle next, int32_t step = 2) { nextHandle_ = next; handleStep_ = step; }
    // A plain top-level window (no popup behaviour); WM_CLOSE destroys it.
    // rect is on the screen; its normal rectangle is in workspace
    // coordinates unless it has the tool-window style, as popups have.
    WindowHandle AddWindow(Thread& owner, const std::u16string& title, const std::string& className,
                           PixelRect rect, bool visible = true, bool toolWindow = false);
    void SetWindowTitle(WindowHandle h, const std::u16string& title);
    // The next GetWindowTextLengthA on h reports the current title; then the
    // title becomes nextTitle before the copy (a title changing under a read).
    void ChangeTitleAfterLengthRead(WindowHandle h, const std::u16string& nextTitle);
    void SetWindowRect(WindowHandle h, PixelRect rect);
    // The host's window procedure of a plain window. It runs, on the calling
    // thread, whenever a thread sends the window one of the messages the
    // component's calls send to a window of their own thread: the title reads
    // ("WM_GETTEXTLENGTH", "WM_GETTEXT") and a move or raise
    // ("WM_WINDOWPOSCHANGING"). The host's code may do anything there.
    void SetWindowProcedure(WindowHandle h, std::function<void(const char* message)> procedure);
    // As the window system's DestroyWindow, on the window's own thread: a
    // popup's close handler runs unless a close is under way, then the
    // window goes and OnDestroy runs. A plain window just goes.
    void DestroyWindow(WindowHandle h);
    std::optional<WindowView> Window(WindowHandle h) const;  // nullopt once gone
    std::vector<WindowHandle> ZOrder() const;  // live windows, topmost first
    SimPopupWindow* Popup(WindowHandle h) const;  // also once destroyed
    std::vector<SimPopupWindow*> Popups() const;  // live ones, oldest first

    // --- input and messages, delivered when the owner next pumps ----------
    void PostClick(WindowHandle h, Control control);
    void PostPointerMove(WindowHandle h, Control control);
    void PostClose(WindowHandle h);  // as if from another process

    // --- the pointer ------------------------------------------------------
    // Moves the pointer to a screen pixel; the visible window topmost there
    // hears a pointer move (Control::Panel) when its owner next pumps.
    void MovePointer(int x, int y);
    // Takes the pointer off every window (no event: a leave may be missed).
    void PointerAway() { pointer_.reset(); }
    // Where the pointer stands; nullopt while it is away.
    std::optional<PixelPoint> PointerPosition() const;
    // A window moved, changed its size or showed: when it now lies under the
    // pointer, it hears a pointer move at the pointer's unchanged position,
    // as the window system tells a window that slides under a resting one.
    void WindowChangedUnderPointer(WindowHandle h);
    // The visible window topmost under the pointer; 0 for none.
    WindowHandle WindowUnderPointer() const;

    // --- files and registry -----------------------------------------------
    FileSystem& Files() { return files_; }
    void SetInstallationPath(std::optional<std::u16string> value) { installationPath_ = std::move(value); }
    const std::optional<std::u16string>& InstallationPath() const { return installationPath_; }

    // --- the journal and the user's input ------------------------------------
    SimJournal& Journal() { return journal_; }
    // Keyboard input: only the last-input reading hears of it.
    void TypeKey() { ++lastInput_; }
    uint32_t LastInput() const { return lastInput_; }
    // Milliseconds since 1970 UTC now: the local time base read as UTC.
    int64_t UtcNowMs() const;

    // --- the shell and the system's settings ---------------------------------
    // What QueryUserNotificationState answers (AcceptsNotifications at first).
    void SetUserNotificationState(UserNotificationState state) { userState_ = state; }
    // New colours; every popup hears of the change when its owner next pumps.
    void SetSystemColours(const SystemColours& colours);
    const SystemColours& Colours() const { return colours_; }
    // Every sound a thread started, with the virtual time it started at.
    struct PlayedSound {
        SoundRequest sound;
        uint64_t atMs = 0;
        int threadId = 0;
    };
    const std::vector<PlayedSound>& Sounds() const { return sounds_; }

    // Stock pictures by key ("Critical" ... "Chat"), nullptr for other keys.
    PictureRef StockPicture(const std::string& key) const;

    // --- mailboxes ----------------------------------------------------------
    size_t MailboxCount() const { return mailboxes_.size(); }
    // --- the listing section that the processes share ---------------------
    // The bytes under the desktop's section name, made (all zeros) by the
    // first OpenListingSection; nullptr until then. A test may make them
    // first, of any size and content, as another program can.
    std::shared_ptr<std::vector<unsigned char>> ListingSection() const { return listingSection_; }
    void MakeListingSection(std::vector<unsigned char> bytes) {
        listingSection_ = std::make_shared<std::vector<unsigned char>>(std::move(bytes));
    }

    // Exceptions that escaped a dispatched event or task, as text.
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    friend class Thread;
    friend class ThreadDesktop;
    friend class ThreadToolkit;
    friend class SimPopupWindow;
    friend class SimJournalFiles;

    struct Record {
        WindowHandle handle = 0;
        std::u16string title;
        std::string className;
        bool visible = false;
        bool topmost = false;
        bool toolWindow = false;  // popups; GetNormalRect of others is in workspace coordinates
        bool layered = false;
        uint8_t alpha = 255;
        PixelRect rect;
        Thread* owner = nullptr;
        SimPopupWindow* popup = nullptr;
        std::optional<std::u16string> titleAfterLengthRead;
        std::function<void(const char*)> procedure;
    };
    struct Candidate {
        uint64_t due = 0;
        int rank = 0;  // 0: wake or message, 1: timer
        uint64_t seq = 0;
        Thread* thread = nullptr;
        SimPopupWindow* window = nullptr;  // timers only
        TimerId timer = TimerId::Display;
        Thread::TimerOfThread* threadTimer = nullptr;  // thread timers only
        bool operator<(const Candidate& o) const;
    };

    // Window table.
    Record* Find(WindowHandle h) const;
    Record& NewRecord(Thread& owner);
    void Unlink(WindowHandle h);          // out of the table and the z-order
    void ToTopOfBand(Record& r);          // HWND_TOP within its band
    void Post(Thread& t, Thread::Message m);

    // Scheduling.
    bool IsDriver() const;
    static Thread* Current();
    uint64_t NextSeq() { return ++seq_; }
    std::optional<Candidate> NextCandidate(const Thread* excluding) const;
    void RunCandidate(const Candidate& c);
    void Resume(Thread& t);                // driver: pass the baton, wait
    void WaitTurn(Thread& t);              // worker: hand back, wait
    void WorkerMain(Thread& t);
    void Pump(Thread& t, const std::function<bool()>& done);
    // A message loop of the toolkit inside the thread's own: pumps until
    // done() holds or a quit arrives; returns the quit's exit code, which the
    // caller posts again once it has finished.
    std::optional<int> PumpNested(Thread& t, const std::function<bool()>& done);
    // Whether a message sent to t now would be handled now: t waits in a
    // message loop and is not hung.
    bool TakesMessagesNow(const Thread& t) const;
    void Dispatch(Thread& t);
    void SleepOn(Thread& t, uint64_t ms);
    void MaybeYield(Thread& t);            // let same-moment work of others run
    void FireThreadTimer(Thread& t, Thread::TimerOfThread* timer);
    void RecordError(const std::string& what) { errors_.push_back(what); }

    // Mailboxes and locks (mailboxes.cpp).
    struct MailboxRecord {
        std::u16string key;
        Thread* owner = nullptr;
        LetterAnswer answer;
    };
    WindowHandle OpenMailbox(Thread& owner, const std::u16string& key, LetterAnswer answer);
    void CloseMailbox(WindowHandle h) { mailboxes_.erase(h); }
    std::vector<WindowHandle> FindMailboxes(const std::u16string& key) const;
    LetterSent SendLetter(Thread& from, WindowHandle mailbox, const std::vector<uint8_t>& letter, int timeoutMs,
                          int32_t& reply);
    void AnswerLetters(Thread& t);  // the letters t has not answered yet
    bool TakeLock(Thread& t, const std::u16string& name, int timeoutMs);
    void ReleaseLock(Thread& t, const std::u16string& name);

    std::mutex mu_;
    std::condition_variable driverCv_;
    Thread* turn_ = nullptr;  // who holds the baton; nullptr: the driver
    bool shutdown_ = false;
    std::thread::id driverId_;

    uint64_t now_ = 0;
    uint64_t seq_ = 0;
    int64_t baseDays_ = 0;          // days since 1970-01-01 at virtual 0
    double baseSeconds_ = 0;        // seconds since that midnight at virtual 0
    PixelRect workArea_{0, 0, 1920, 1040};
    double tppX_ = 15, tppY_ = 15;
    bool handleListsWork_ = true;
    WindowHandle nextHandle_ = 0x10010;
    int32_t handleStep_ = 2;

    FileSystem files_;
    std::optional<std::u16string> installationPath_;
    std::vector<std::string> errors_;
    UserNotificationState userState_ = UserNotificationState::AcceptsNotifications;
    SystemColours colours_;
    std::vector<PlayedSound> sounds_;
    SimJournal journal_;
    uint32_t lastInput_ = 0;
    struct Point { int x = 0, y = 0; };
    std::optional<Point> pointer_;
    std::map<WindowHandle, MailboxRecord> mailboxes_;
    WindowHandle nextMailbox_ = 0x7F000000;  // apart from the windows' handles
    std::map<std::u16string, Thread*> locks_;
    std::shared_ptr<std::vector<unsigned char>> listingSection_;

    // The destructor stops the threads first, then frees the popup windows
    // (whose behaviour refers to its thread's desktop), then the rest.
    std::vector<std::unique_ptr<SimPopupWindow>> popups_;
    std::map<WindowHandle, std::unique_ptr<Record>> records_;
    std::vector<WindowHandle> zorder_;  // topmost first
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<std::unique_ptr<Thread>> threads_;
};

}  // namespace nubelo::sim
