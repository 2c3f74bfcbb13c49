// The simulated world's scheduler: one baton passed between the driver (the
// test) and the simulated threads, each of which runs on an OS thread of its
// own so that it can block with its stack intact.
#include "platform/sim/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "platform/sim/popup_window.h"
#include "platform/sim/sim_desktop.h"

namespace nubelo::sim {

namespace {
// WorkerMain sets this once for its own OS thread. On the test's thread it stays null, so
// Current() also tells whether simulated code is calling.
thread_local Thread* tlsCurrent = nullptr;
}

// --- Thread -----------------------------------------------------------------

Process::Process(World& w, int id) : world_(w), id_(id) {}

// Starts no OS thread: AddThread does that once the object is listed in the world and in its
// process.
Thread::Thread(World& w, Process& p, int id) : world_(w), process_(p), id_(id) {
    desktop_ = std::make_unique<ThreadDesktop>(w, *this);
    toolkit_ = std::make_unique<ThreadToolkit>(w, *this);
}

Thread::~Thread() = default;

void Thread::Post(std::function<void()> fn) {
    Message m;
    m.kind = MessageKind::Task;
    m.task = std::move(fn);
    world_.Post(*this, std::move(m));
}

// Returns false when the time runs out, and the task then stays queued or blocked and may finish
// during a later Advance. The flag is therefore shared with the task instead of living in this
// frame. True also covers an fn that threw, so a test that cares should look at Errors() too.
bool Thread::Run(std::function<void()> fn, uint64_t maxMs) {
    auto done = std::make_shared<bool>(false);
    Post([fn = std::move(fn), done] {
        struct Mark {  // also when fn throws: the dispatch records the error
            std::shared_ptr<bool> done;
            ~Mark() { *done = true; }
        } mark{done};
        fn();
    });
    return world_.RunUntil([done] { return *done; }, maxMs);
}

void Thread::PostQuit(int exitCode) {
    Message m;
    m.kind = MessageKind::Quit;
    m.exitCode = exitCode;
    world_.Post(*this, std::move(m));
}

std::vector<SimPopupWindow*> Thread::Popups() const {
    std::vector<SimPopupWindow*> live;
    for (auto* p : popups_)
        if (!p->Destroyed()) live.push_back(p);
    return live;
}

// --- World: set-up ------------------------------------------------------------

World::World() : driverId_(std::this_thread::get_id()) { SetLocalTimeBase(2031, 11, 5, 12 * 3600.0); }

// Runs on the driver. With shutdown_ set, WaitTurn returns at once and Pump leaves its loop, so a
// worker parked in a Sleep or a nested loop unwinds its whole stack down to WorkerMain, which
// marks it Done.
World::~World() {
    shutdown_ = true;
    // Every thread runs to its end: in shutdown nothing waits any more.
    for (auto& t : threads_) {
        while (t->run_ != Thread::RunState::Done) {
            t->run_ = Thread::RunState::Running;
            Resume(*t);
        }
        if (t->worker_.joinable()) t->worker_.join();
    }
    // Comes after every worker has been joined, so no handler can still be running on one of these
    // objects.
    for (auto& t : threads_) t->released_.clear();
    // What the threads' attachments hold may hold thread timers of their
    // thread (notifications waiting for room): it goes while the thread's
    // timer list still exists.
    for (auto& t : threads_)
        if (t->attached_.release) t->attached_.release();
    // Members are destroyed in reverse order of declaration, which would take threads_ before
    // popups_. Clearing here frees the popup windows while the threads and their desktops still
    // exist.
    popups_.clear();
}

Process& World::AddProcess() {
    // The constructor is private and World is its friend, which std::make_unique is not, hence the
    // plain new. Ids count from 1.
    processes_.push_back(std::unique_ptr<Process>(new Process(*this, int(processes_.size()) + 1)));
    return *processes_.back();
}

// The returned reference stays good as more threads are added, since the vector holds pointers and
// the Thread itself never moves.
Thread& World::AddThread(Process& process) {
    if (!IsDriver()) throw std::logic_error("sim: threads are added by the test");
    threads_.push_back(std::unique_ptr<Thread>(new Thread(*this, process, int(threads_.size()) + 1)));
    Thread& t = *threads_.back();
    process.threads_.push_back(&t);
    // The worker blocks in WorkerMain until turn_ names it, so starting it runs no simulated code
    // yet.
    t.worker_ = std::thread([this, &t] { WorkerMain(t); });
    return t;
}

Thread& World::AddThread() { return AddThread(AddProcess()); }

// The flag goes up first: from then on Post drops messages to these threads and NextCandidate
// passes them over. Their OS threads stay parked with their stacks intact until the world's
// destructor lets them run out.
void World::KillProcess(Process& process) {
    process.killed_ = true;
    for (Thread* t : process.threads_) {
        t->queue_.clear();
        for (auto* p : t->popups_) p->Vanish();
    }
    for (auto it = mailboxes_.begin(); it != mailboxes_.end();)
        it = &it->second.owner->process() == &process ? mailboxes_.erase(it) : std::next(it);
    // The handles are gathered before any is removed, because Unlink erases from the very map this
    // loop walks.
    std::vector<WindowHandle> plain;
    for (auto& [h, r] : records_)
        if (&r->owner->process() == &process) plain.push_back(h);
    for (auto h : plain) Unlink(h);
}

// --- the clock ----------------------------------------------------------------

void World::SetLocalTimeBase(int year, int month, int day, double secondsSinceMidnight) {
    using namespace std::chrono;
    // A day past the end of its month rolls over, as chrono defines it: 31 April becomes 1 May.
    // The virtual clock is not reset, so a base set when now_ is 5000 makes LocalNow() read five
    // seconds later than the time given.
    sys_days d = year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                std::chrono::day{unsigned(day)}};
    baseDays_ = d.time_since_epoch().count();
    baseSeconds_ = secondsSinceMidnight;
}

LocalTime World::LocalNow() const {
    using namespace std::chrono;
    // Whole milliseconds, so that the date, time and fraction agree.
    int64_t ms = int64_t(std::llround(baseSeconds_ * 1000.0)) + int64_t(now_);
    // Time past midnight carries into the date: base 12:00 is 43200000 ms, and with now_ at
    // 43200000 the sum is 86400000, one day more and 0 ms of day. The division rounds towards
    // zero, so this relies on ms not being negative.
    int64_t days = baseDays_ + ms / 86400000;
    int64_t msOfDay = ms % 86400000;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    LocalTime t;
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    t.hour = int(msOfDay / 3600000);
    t.minute = int(msOfDay / 60000 % 60);
    t.second = int(msOfDay / 1000 % 60);
    // Taken from the same msOfDay as the fields above: 45296789 gives 12, 34, 56 and 45296.789.
    t.secondsSinceMidnight = double(msOfDay) / 1000.0;
    return t;
}

// Rounds the base seconds just as LocalNow does, so both clocks turn on the same millisecond.
int64_t World::UtcNowMs() const {
    return baseDays_ * 86400000 + int64_t(std::llround(baseSeconds_ * 1000.0)) + int64_t(now_);
}

// The condition never holds, so the loop ends when nothing more is due in the span. Advance(0)
// also runs work that its own events post for the same moment.
void World::Advance(uint64_t ms) {
    RunUntil([] { return false; }, ms);
}

// The clock jumps from event to event instead of ticking. The condition is tested once before
// anything runs, so one that already holds costs no time and delivers nothing.
bool World::RunUntil(const std::function<bool()>& cond, uint64_t maxMs) {
    if (!IsDriver()) throw std::logic_error("sim: only the test drives the world");
    const uint64_t target = now_ + maxMs;
    if (cond()) return true;
    for (;;) {
        auto next = NextCandidate(nullptr);
        // The end of the span is included: from 100 with maxMs 50, an event due at 150 runs and
        // one due at 151 stays for a later call.
        if (!next || next->due > target) break;
        now_ = std::max(now_, next->due);
        RunCandidate(*next);
        if (cond()) return true;
    }
    now_ = std::max(now_, target);
    return cond();
}

// --- scheduling -------------------------------------------------------------------

bool World::Candidate::operator<(const Candidate& o) const {
    // Rank decides before seq, so at 500 ms a message with seq 9 goes before a timer with seq 3.
    return std::tie(due, rank, seq) < std::tie(o.due, o.rank, o.seq);
}

// The driver is the OS thread that constructed the World.
bool World::IsDriver() const { return std::this_thread::get_id() == driverId_; }
Thread* World::Current() { return tlsCurrent; }

// Picks the earliest work that could run now, without changing anything. Times already past are
// raised to now_, so overdue work competes by rank and seq and not by how late it is: at 800, a
// timer due at 300 and a message posted at 700 both count as 800, and the message wins.
std::optional<World::Candidate> World::NextCandidate(const Thread* excluding) const {
    std::optional<Candidate> best;
    auto consider = [&](const Candidate& c) {
        if (!best || c < *best) best = c;
    };
    for (const auto& up : threads_) {
        Thread& t = *up;
        if (&t == excluding || t.hung_ || t.process_.killed_) continue;
        switch (t.run_) {
        case Thread::RunState::Sleeping:
        case Thread::RunState::Yielded:
            // A sleeping or yielded thread offers its wake alone; its messages and timers wait
            // until it pumps again.
            consider({std::max(t.wakeAt_, now_), 0, t.wakeSeq_, &t});
            break;
        case Thread::RunState::Pumping:
            // Looking at the front is enough: Post stamps messages with a clock and a seq that
            // only grow, so the front is the earliest.
            if (!t.queue_.empty())
                consider({std::max(t.queue_.front().due, now_), 0, t.queue_.front().seq, &t});
            for (auto* tt : t.threadTimers_)
                consider({std::max(tt->due, now_), 1, tt->seq, &t, nullptr, TimerId::Display, tt});
            for (auto* p : t.popups_) {
                if (p->Destroyed()) continue;
                // The index into timers_ is the TimerId, and FireTimer later gets it back as such.
                for (int i = 0; i < int(p->timers_.size()); ++i) {
                    const TimerState& ts = p->timers_[i];
                    if (ts.enabled)
                        consider({std::max(ts.due, now_), 1, ts.seq, &t, p, TimerId(i)});
                }
            }
            break;
        default:
            break;
        }
    }
    return best;
}

void World::RunCandidate(const Candidate& c) {
    Thread& t = *c.thread;
    // A thread that wakes from Sleep or a yield goes on inside its handler and is handed nothing.
    // Filling handed_ for it would make its next Pump dispatch an event that was not chosen for
    // it.
    if (t.run_ == Thread::RunState::Pumping) {
        t.handed_ = {};
        if (c.threadTimer) {
            t.handed_.kind = Thread::Handed::ThreadTimer;
            t.handed_.threadTimer = c.threadTimer;
        } else if (c.window) {
            t.handed_.kind = Thread::Handed::Timer;
            t.handed_.window = c.window;
            t.handed_.timer = c.timer;
        } else {
            // The message itself stays in the queue; Dispatch takes it from the front.
            t.handed_.kind = Thread::Handed::Message;
        }
    }
    // Set before the baton passes, so that while t runs, NextCandidate offers none of its events
    // and TakesMessagesNow says no.
    t.run_ = Thread::RunState::Running;
    Resume(t);
}

// The mutex guards turn_, and its hand-over also makes everything one side wrote visible to the
// other. That is why queues, clock and window table need no lock of their own: whoever holds the
// baton is the one running.
void World::Resume(Thread& t) {
    std::unique_lock lk(mu_);
    turn_ = &t;
    t.cv_.notify_one();
    // The predicate covers spurious wakes and a worker that hands the baton back before this wait
    // begins.
    driverCv_.wait(lk, [&] { return turn_ == nullptr; });
}

// The caller sets run_, and wakeAt_ and wakeSeq_ for a wake, before calling: the driver chooses
// the next candidate from them as soon as it has the baton.
void World::WaitTurn(Thread& t) {
    if (shutdown_) return;  // nothing waits any more: run to the end
    std::unique_lock lk(mu_);
    turn_ = nullptr;
    driverCv_.notify_one();
    t.cv_.wait(lk, [&] { return turn_ == &t; });
}

void World::WorkerMain(Thread& t) {
    tlsCurrent = &t;
    {
        std::unique_lock lk(mu_);
        // A new thread counts as Pumping from the start, so its first message can be chosen while
        // it still waits here. Pump then finds handed_ already filled.
        t.cv_.wait(lk, [&] { return turn_ == &t; });
    }
    Pump(t, [] { return false; });
    std::unique_lock lk(mu_);
    // The baton goes back for the last time without waiting for another turn, so the worker can
    // end and be joined.
    t.run_ = Thread::RunState::Done;
    turn_ = nullptr;
    driverCv_.notify_one();
}

// Tests done() before each event, so a loop whose condition already holds dispatches nothing. A
// met quit ends nested loops only; the host's loop at depth 0 runs until shutdown.
void World::Pump(Thread& t, const std::function<bool()>& done) {
    while (!shutdown_ && !done() && !(t.loopDepth_ > 0 && t.quitMet_)) {
        // Something is already handed over on a thread's very first turn. Waiting again here would
        // give the baton back with that event undelivered.
        if (t.handed_.kind == Thread::Handed::None) {
            t.run_ = Thread::RunState::Pumping;
            WaitTurn(t);
            if (shutdown_) return;
        }
        Dispatch(t);
    }
}

std::optional<int> World::PumpNested(Thread& t, const std::function<bool()>& done) {
    ++t.loopDepth_;
    Pump(t, done);
    --t.loopDepth_;
    std::optional<int> quit;
    // Taking the quit out keeps it from ending the next loop outwards by itself. That loop ends
    // when the caller posts the code again and it is dispatched there.
    std::swap(quit, t.quitMet_);
    return quit;
}

bool World::TakesMessagesNow(const Thread& t) const {
    // hung_ is tested separately because a hung thread's run_ still reads Pumping.
    return !t.hung_ && !t.process_.killed_ && t.run_ == Thread::RunState::Pumping;
}

// Runs the one event handed over. An exception stops here and becomes an entry in Errors(), so the
// thread goes on to its next event; escaping from the worker, it would end the whole test program.
void World::Dispatch(Thread& t) {
    Thread::Handed h = t.handed_;
    // Cleared before the handler runs, because the handler may start a nested loop, whose Pump
    // would otherwise dispatch the same event again.
    t.handed_ = {};
    try {
        if (h.kind == Thread::Handed::Timer) {
            h.window->FireTimer(h.timer);
        } else if (h.kind == Thread::Handed::ThreadTimer) {
            FireThreadTimer(t, h.threadTimer);
        } else if (h.kind == Thread::Handed::Message && !t.queue_.empty()) {
            // Moved out and popped before it runs, since a task may post to this queue or pump it
            // from a nested loop.
            Thread::Message m = std::move(t.queue_.front());
            t.queue_.pop_front();
            switch (m.kind) {
            case Thread::MessageKind::Task:
                m.task();
                break;
            case Thread::MessageKind::Close:
                // The window is looked up on delivery, not on posting: a message whose window has
                // gone meanwhile is dropped.
                if (Record* r = Find(m.window)) {
                    if (r->popup) r->popup->Close();
                    else Unlink(m.window);  // the default handling destroys it
                }
                break;
            case Thread::MessageKind::Click:
            case Thread::MessageKind::PointerMove:
                if (Record* r = Find(m.window); r && r->popup)
                    r->popup->Deliver(m.control, m.kind == Thread::MessageKind::Click);
                break;
            case Thread::MessageKind::Quit:
                // The innermost loop of the toolkit ends with it; with none
                // running, the host's own loop has it.
                if (t.loopDepth_ > 0) t.quitMet_ = m.exitCode;
                else t.quitsTaken_.push_back(m.exitCode);
                break;
            }
        }
    } catch (const std::exception& e) {
        RecordError(std::string("thread ") + std::to_string(t.id_) + ": " + e.what());
    } catch (...) {
        RecordError(std::string("thread ") + std::to_string(t.id_) + ": unknown exception");
    }
    // Behaviour objects of windows closed by this event die only now, after
    // their handler has returned.
    t.released_.clear();
}

// Even a sleep of 0 ms gives up the baton: the wake gets a fresh seq and so falls behind messages
// and wakes already scheduled for this moment.
void World::SleepOn(Thread& t, uint64_t ms) {
    if (Current() != &t)
        throw std::logic_error("sim: Sleep must run on its simulated thread (use Thread::Post)");
    t.run_ = Thread::RunState::Sleeping;
    t.wakeAt_ = now_ + ms;
    t.wakeSeq_ = NextSeq();
    WaitTurn(t);
    // RunCandidate has normally set this, but in shutdown WaitTurn returns at once and the state
    // would stay Sleeping.
    t.run_ = Thread::RunState::Running;
}

// Does nothing when called from the test body, which has no simulated stack to park, or when no
// other thread has work due at this moment.
void World::MaybeYield(Thread& t) {
    if (Current() != &t || shutdown_) return;
    auto other = NextCandidate(&t);
    if (!other || other->due > now_) return;
    t.run_ = Thread::RunState::Yielded;
    t.wakeAt_ = now_;
    // The fresh seq makes this a round robin: with a wake of seq 40, another thread's message of
    // seq 38 runs first, while one that it posts in turn gets 41 or more and comes after.
    t.wakeSeq_ = NextSeq();
    WaitTurn(t);
    t.run_ = Thread::RunState::Running;
}

// Due time and seq are stamped here, whatever the caller put in the message. A hung thread's queue
// still grows; a killed process's messages vanish.
void World::Post(Thread& t, Thread::Message m) {
    if (t.process_.killed_) return;
    m.due = now_;
    m.seq = NextSeq();
    t.queue_.push_back(std::move(m));
}

// --- windows ------------------------------------------------------------------------

World::Record* World::Find(WindowHandle h) const {
    // The pointer stays good while other windows come and go, as each Record has its own
    // allocation, but not past the Unlink of its own handle.
    auto it = records_.find(h);
    return it == records_.end() ? nullptr : it->second.get();
}

World::Record& World::NewRecord(Thread& owner) {
    auto r = std::make_unique<Record>();
    r->handle = nextHandle_;
    nextHandle_ += handleStep_;
    r->owner = &owner;
    Record& ref = *r;
    records_[ref.handle] = std::move(r);
    // A new window comes in at the top of the non-topmost band.
    auto firstPlain = std::find_if(zorder_.begin(), zorder_.end(),
                                   [&](WindowHandle h) { return !Find(h)->topmost; });
    // With topmost T1 and T2 above plain P1, the new window lands between T2 and P1; with no plain
    // window it goes to the end.
    zorder_.insert(firstPlain, ref.handle);
    return ref;
}

// Table and z-order change together: the band searches use Find(h) without a null check, so each
// handle in zorder_ must have its record.
void World::Unlink(WindowHandle h) {
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), h), zorder_.end());
    records_.erase(h);
}

// Uses the topmost flag as it stands, so a change of band must set it first. The handle is taken
// out before the search, so the window cannot be found as its own insertion point.
void World::ToTopOfBand(Record& r) {
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), r.handle), zorder_.end());
    auto at = r.topmost ? zorder_.begin()
                        : std::find_if(zorder_.begin(), zorder_.end(),
                                       [&](WindowHandle h) { return !Find(h)->topmost; });
    zorder_.insert(at, r.handle);
}

WindowHandle World::AddWindow(Thread& owner, const std::u16string& title, const std::string& className,
                              PixelRect rect, bool visible, bool toolWindow) {
    Record& r = NewRecord(owner);
    r.title = title;
    r.className = className;
    r.rect = rect;
    r.visible = visible;
    r.toolWindow = toolWindow;
    return r.handle;
}

void World::SetWindowTitle(WindowHandle h, const std::u16string& title) {
    if (Record* r = Find(h)) r->title = title;
}

void World::ChangeTitleAfterLengthRead(WindowHandle h, const std::u16string& nextTitle) {
    if (Record* r = Find(h)) r->titleAfterLengthRead = nextTitle;
}

// Posts no pointer move, even when the window now lies under a resting pointer.
void World::SetWindowRect(WindowHandle h, PixelRect rect) {
    if (Record* r = Find(h)) r->rect = rect;
}

void World::SetWindowProcedure(WindowHandle h, std::function<void(const char*)> procedure) {
    if (Record* r = Find(h)) r->procedure = std::move(procedure);
}

void World::DestroyWindow(WindowHandle h) {
    Record* r = Find(h);
    if (!r) return;
    if (r->popup) r->popup->Destroy();
    else Unlink(h);
}

std::optional<WindowView> World::Window(WindowHandle h) const {
    Record* r = Find(h);
    if (!r) return std::nullopt;
    WindowView v;
    v.handle = r->handle;
    v.title = r->title;
    v.className = r->className;
    v.visible = r->visible;
    v.topmost = r->topmost;
    v.rect = r->rect;
    v.threadId = r->owner->Id();
    v.processId = r->owner->process().Id();
    v.layered = r->layered;
    v.alpha = r->alpha;
    v.isPopup = r->popup != nullptr;
    return v;
}

std::vector<WindowHandle> World::ZOrder() const { return zorder_; }

SimPopupWindow* World::Popup(WindowHandle h) const {
    // Searches popups_ and not records_, so a popup whose record is gone can still be inspected.
    for (const auto& p : popups_)
        if (p->HandleValue() == h) return p.get();
    return nullptr;
}

std::vector<SimPopupWindow*> World::Popups() const {
    std::vector<SimPopupWindow*> live;
    for (const auto& p : popups_)
        if (!p->Destroyed()) live.push_back(p.get());
    return live;
}

void World::PostClick(WindowHandle h, Control control) {
    // Counts as input even when the window no longer exists.
    ++lastInput_;
    if (Record* r = Find(h)) {
        Thread::Message m;
        m.kind = Thread::MessageKind::Click;
        m.window = h;
        m.control = control;
        Post(*r->owner, std::move(m));
    }
}

// Leaves the input count alone, because WindowChangedUnderPointer also comes through here and a
// window sliding under the pointer is no input. MovePointer counts for itself.
void World::PostPointerMove(WindowHandle h, Control control) {
    if (Record* r = Find(h)) {
        Thread::Message m;
        m.kind = Thread::MessageKind::PointerMove;
        m.window = h;
        m.control = control;
        Post(*r->owner, std::move(m));
    }
}

void World::SetSystemColours(const SystemColours& colours) {
    colours_ = colours;
    for (SimPopupWindow* p : Popups()) {
        Thread::Message m;
        m.kind = Thread::MessageKind::Task;
        const WindowHandle h = p->Handle();
        // The task keeps the handle, not the pointer, since the popup may be gone by the time its
        // thread pumps. The colours themselves have already changed for everyone.
        m.task = [this, h] {
            if (Record* r = Find(h); r && r->popup) r->popup->SystemColoursChanged();
        };
        Post(p->Owner(), std::move(m));
    }
}

void World::PostClose(WindowHandle h) {
    if (Record* r = Find(h)) {
        Thread::Message m;
        m.kind = Thread::MessageKind::Close;
        m.window = h;
        Post(*r->owner, std::move(m));
    }
}

void World::FireThreadTimer(Thread& t, Thread::TimerOfThread* timer) {
    auto live = [&] {
        return std::find(t.threadTimers_.begin(), t.threadTimers_.end(), timer) != t.threadTimers_.end();
    };
    // Compares addresses only, so a timer that has been stopped is never dereferenced.
    if (!live()) return;  // stopped after it was handed over
    const uint64_t now = now_;
    timer->due += timer->periodMs;
    // With period 100 and due 300, a tick run at 300 is next due at 400, but one run late at 750
    // is next due at 850, not 400. A period of 0 becomes 1 ms; otherwise the timer would stay due
    // at the same moment and RunUntil could not move the clock on.
    if (timer->due <= now) timer->due = now + (timer->periodMs ? timer->periodMs : 1);
    // Rescheduled before the tick runs: the tick may pump a nested loop, where the timer must be
    // armed again, and may destroy the timer, which is not touched afterwards.
    timer->seq = NextSeq();
    const std::function<void()> tick = timer->tick;  // the tick may stop its own timer
    tick();
}

void World::MovePointer(int x, int y) {
    pointer_ = Point{x, y};
    ++lastInput_;
    if (WindowHandle h = WindowUnderPointer()) PostPointerMove(h, Control::Panel);
}

std::optional<PixelPoint> World::PointerPosition() const {
    if (!pointer_) return std::nullopt;
    return PixelPoint{pointer_->x, pointer_->y};
}

void World::WindowChangedUnderPointer(WindowHandle h) {
    // 0 must be ruled out first, because WindowUnderPointer answers 0 for no window. A window
    // covered by another at that pixel hears nothing.
    if (h && WindowUnderPointer() == h) PostPointerMove(h, Control::Panel);
}

WindowHandle World::WindowUnderPointer() const {
    if (!pointer_) return 0;
    for (WindowHandle h : zorder_) {
        const Record* r = Find(h);
        if (!r || !r->visible) continue;
        // Right and bottom edges lie outside: left 100 and right 200 cover pixels 100 to 199, so
        // windows side by side never share one.
        if (pointer_->x >= r->rect.left && pointer_->x < r->rect.right && pointer_->y >= r->rect.top &&
            pointer_->y < r->rect.bottom)
            return h;
    }
    return 0;
}

PictureRef World::StockPicture(const std::string& key) const {
    static const char* const kKeys[] = {"Critical", "Exclamation", "Information", "Question", "GuardBlock",
                                        "Mail", "RSSFeeds", "Close", "Chat"};
    // Built on first use and shared by every World in the program, so the same key gives the same
    // picture object each time.
    static std::map<std::string, PictureRef> pictures = [] {
        std::map<std::string, PictureRef> m;
        for (const char* k : kKeys) {
            int size = std::string(k) == "Chat" ? 16 : 48;
            std::u16string name;
            // Widening char by char is right only while the keys are plain ASCII; "Mail" becomes
            // the name stock:Mail at 48 by 48.
            for (const char* c = k; *c; ++c) name += char16_t(*c);
            m[k] = std::make_shared<SimPicture>(u"stock:" + name, size, size);
        }
        return m;
    }();
    auto it = pictures.find(key);
    return it == pictures.end() ? nullptr : it->second;
}

}  // namespace nubelo::sim
