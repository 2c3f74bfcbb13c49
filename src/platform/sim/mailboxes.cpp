// The simulated desktop's mailboxes, letters and desktop-wide locks.
#include <algorithm>
#include <stdexcept>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/world.h"

namespace nubelo::sim {

// The record keeps a plain pointer to the owner thread, which SendLetter follows. Handles step by
// two and are not handed out again here, so a letter still queued for a closed mailbox finds no
// record instead of reaching a newer mailbox.
WindowHandle World::OpenMailbox(Thread& owner, const std::u16string& key, LetterAnswer answer) {
    const WindowHandle h = nextMailbox_;
    nextMailbox_ += 2;
    mailboxes_[h] = MailboxRecord{key, &owner, std::move(answer)};
    return h;
}

std::vector<WindowHandle> World::FindMailboxes(const std::u16string& key) const {
    std::vector<WindowHandle> found;
    for (const auto& [h, m] : mailboxes_)
        if (m.key == key) found.push_back(h);
    return found;
}

// Answers the letters waiting for this thread, oldest first. Each is marked answered before its
// mailbox is looked up, so when the mailbox has closed the sender stops waiting, finds no reply
// and reports Gone.
void World::AnswerLetters(Thread& t) {
    while (!t.letters_.empty()) {
        // Taken off the queue before the answer runs: an answer that itself waits comes back into
        // this function, and a letter left at the front would be answered twice.
        Thread::PendingLetter letter = std::move(t.letters_.front());
        t.letters_.pop_front();
        *letter.answered = true;
        auto m = mailboxes_.find(letter.mailbox);
        if (m == mailboxes_.end()) continue;
        const LetterAnswer answer = m->second.answer;  // the answer may close the mailbox
        *letter.reply = answer(letter.bytes.data(), letter.bytes.size());
    }
}

LetterSent World::SendLetter(Thread& from, WindowHandle mailbox, const std::vector<uint8_t>& letter,
                             int timeoutMs, int32_t& reply) {
    auto m = mailboxes_.find(mailbox);
    if (m == mailboxes_.end() || m->second.owner->process().Killed()) return LetterSent::Gone;
    Thread& to = *m->second.owner;
    if (&to == &from || Current() != &from) {
        // Its own thread's mailbox, or the test's call: answered at once.
        const LetterAnswer answer = m->second.answer;
        reply = answer(letter.data(), letter.size());
        return LetterSent::Answered;
    }
    // The flag and the reply are shared with the queued letter because either side may finish
    // first. A sender that times out returns while its letter stays queued, and a late answer then
    // still writes to live storage.
    Thread::PendingLetter pending{mailbox, letter, std::make_shared<std::optional<int32_t>>(),
                                  std::make_shared<bool>(false)};
    auto answered = pending.answered;
    auto result = pending.reply;
    to.letters_.push_back(std::move(pending));
    to.Post([this, &to] { AnswerLetters(to); });
    const uint64_t deadline = now_ + uint64_t(std::max(timeoutMs, 0));
    // Waits in steps of one virtual millisecond and answers the sender's own letters in each, so
    // two threads writing to each other at once do not block one another. With a timeout of 0 or
    // less the loop is skipped and the result is NoAnswer, though the letter stays queued.
    while (!*answered && now_ < deadline && !to.process().Killed()) {
        AnswerLetters(from);
        SleepOn(from, 1);
    }
    if (!*answered) return to.process().Killed() ? LetterSent::Gone : LetterSent::NoAnswer;
    if (!*result) return LetterSent::Gone;
    reply = **result;
    return LetterSent::Answered;
}

bool World::TakeLock(Thread& t, const std::u16string& name, int timeoutMs) {
    const uint64_t deadline = now_ + uint64_t(std::max(timeoutMs, 0));
    // The lock is looked up afresh in each round, because other threads run during the sleep and
    // may release it, take it or be killed. A lock whose holder's process was killed counts as
    // free.
    for (;;) {
        auto held = locks_.find(name);
        if (held == locks_.end() || held->second->process().Killed()) {
            locks_[name] = &t;
            return true;
        }
        if (held->second == &t) return false;  // not recursive
        // Only the running simulated thread can sleep, so a call from outside it gets a single
        // try, as does a timeout of 0.
        if (Current() != &t || now_ >= deadline) return false;
        AnswerLetters(t);
        SleepOn(t, 1);
    }
}

void World::ReleaseLock(Thread& t, const std::u16string& name) {
    auto held = locks_.find(name);
    // The holder is compared because a killed thread's lock may have passed to another; the old
    // holder's late release must not drop it.
    if (held != locks_.end() && held->second == &t) locks_.erase(held);
}

// --- the seam -------------------------------------------------------------------------

namespace {

class SimMailbox final : public Mailbox {
public:
    SimMailbox(WindowHandle h, std::function<void(WindowHandle)> close) : handle_(h), close_(std::move(close)) {}
    ~SimMailbox() override { close_(handle_); }
    WindowHandle Handle() override { return handle_; }

private:
    WindowHandle handle_;
    std::function<void(WindowHandle)> close_;
};

class SimLock final : public DesktopLock {
public:
    explicit SimLock(std::function<void()> release) : release_(std::move(release)) {}
    ~SimLock() override { release_(); }

private:
    std::function<void()> release_;
};

}  // namespace

std::unique_ptr<Mailbox> ThreadToolkit::OpenMailbox(const std::u16string& key, LetterAnswer answer) {
    if (thread_.process().Killed()) return nullptr;
    const WindowHandle h = world_.OpenMailbox(thread_, key, std::move(answer));
    // The closing callback goes through this toolkit, so the toolkit must outlive the mailbox
    // object.
    return std::make_unique<SimMailbox>(h, [this](WindowHandle gone) { world_.CloseMailbox(gone); });
}

// The list is taken first, then others due at the same moment run: two
// threads that look at once both see the mailboxes of before.
std::vector<WindowHandle> ThreadDesktop::FindMailboxes(const std::u16string& key) {
    std::vector<WindowHandle> found = world_.FindMailboxes(key);
    world_.MaybeYield(thread_);
    return found;
}

LetterSent ThreadDesktop::SendLetter(WindowHandle mailbox, const std::vector<uint8_t>& letter, int timeoutMs,
                                     int32_t& reply) {
    ++thread_.Counters().lettersSent;
    return world_.SendLetter(thread_, mailbox, letter, timeoutMs, reply);
}

std::unique_ptr<DesktopLock> ThreadDesktop::LockDesktopWide(const std::u16string& name, int timeoutMs) {
    if (!world_.TakeLock(thread_, name, timeoutMs)) return nullptr;
    return std::make_unique<SimLock>([this, name] { world_.ReleaseLock(thread_, name); });
}

}  // namespace nubelo::sim
