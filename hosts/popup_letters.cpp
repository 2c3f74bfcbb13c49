/*
 * Update, Close and WaitForResult each start with Find, which asks the candidate mailboxes whether
 * they hold the tag and notes whether one stayed silent. Update and Close then send their letters
 * to the owners and reduce the replies to one Reach. WaitForResult instead sends a Watch letter
 * with the handle of its own message-only window, and WatcherProc puts the outcome into g_outcome.
 * That procedure runs on the waiting thread, so the wait has to keep calling Pump. The two globals
 * serve one wait at a time.
 */
#include "popup_letters.h"

#include <vector>

#include "platform/win32/letters.h"

namespace popup_letters {
namespace {

using nubelo::LetterKind;
using nubelo::LetterSent;
using nubelo::TagLetter;

// The limit for one letter, not for a whole call: closing one notification takes three letters
// (Query, Window, Close), each with its own 2000 ms.
constexpr UINT kLetterWaitMs = 2000;
constexpr DWORD kCloseWaitMs = 5000;
constexpr DWORD kPollMs = 100;

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

LetterSent Send(HWND mailbox, const TagLetter& letter, int32_t& reply) {
    // Set before encoding, so a letter that cannot be encoded leaves the caller with a refusal and
    // not a stale value.
    reply = nubelo::kReplyNotMine;
    const std::vector<uint8_t> bytes = nubelo::EncodeLetter(letter);
    if (bytes.empty()) return LetterSent::Gone;
    return nubelo::win32::SendLetterTo(mailbox, bytes, kLetterWaitMs, reply);
}

TagLetter Letter(LetterKind kind, const std::wstring& tag) {
    TagLetter letter;
    letter.kind = kind;
    letter.tag = U16(tag);
    return letter;
}

struct Owners {
    std::vector<HWND> mailboxes;
    bool silent = false;  // a mailbox of the tag's key did not answer
};

// The notifications that hold the tag now; an empty or unusable tag has none.
Owners Find(const std::wstring& tag) {
    Owners found;
    const TagLetter query = Letter(LetterKind::Query, tag);
    if (tag.empty() || nubelo::EncodeLetter(query).empty()) return found;
    const std::u16string key = nubelo::MailboxKey(U16(tag));
    // The key only narrows the search: a mailbox counts as an owner once it answers the query with
    // kReplyQueued or kReplyStanding.
    for (HWND mailbox : nubelo::win32::FindMailboxWindows(std::wstring(key.begin(), key.end()))) {
        int32_t state = nubelo::kReplyNotMine;
        const LetterSent sent = Send(mailbox, query, state);
        if (sent == LetterSent::NoAnswer) found.silent = true;
        if (state == nubelo::kReplyQueued || state == nubelo::kReplyStanding) found.mailboxes.push_back(mailbox);
    }
    return found;
}

// Runs this thread's messages (the letters sent to its watcher window) for
// up to waitMs; false once the deadline has passed.
bool Pump(DWORD waitMs, std::optional<ULONGLONG> deadline) {
    const ULONGLONG now = GetTickCount64();
    if (deadline && now >= *deadline) return false;
    // The check above ensures that now is before the deadline, so the unsigned difference cannot
    // wrap. With 30 ms left and waitMs at 100, the wait is 30 ms.
    if (deadline && *deadline - now < waitMs) waitMs = DWORD(*deadline - now);
    // Wakes early when a message arrives. WM_COPYDATA is sent, not posted, so PeekMessageW itself
    // runs WatcherProc and the loop body never sees that message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return true;
}

// The outcome letters that reach the watcher window, for the tag watched.
std::u16string g_watched;
std::optional<std::u16string> g_outcome;

LRESULT CALLBACK WatcherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) return DefWindowProcW(hwnd, message, wParam, lParam);
    const COPYDATASTRUCT* data = nubelo::win32::LetterData(lParam);
    if (!data) return nubelo::kReplyNotMine;
    const std::optional<TagLetter> letter =
        nubelo::DecodeLetter(static_cast<const uint8_t*>(data->lpData), data->cbData);
    if (!letter || letter->kind != LetterKind::Outcome || !nubelo::SameTag(letter->tag, g_watched))
        return nubelo::kReplyNotMine;
    // Copied because the sender's data may be read only while this message is being handled.
    g_outcome = letter->result;
    return nubelo::kReplyDone;
}

HWND OpenWatcher() {
    WNDCLASSEXW design{};
    design.cbSize = sizeof design;
    design.lpfnWndProc = &WatcherProc;
    design.hInstance = GetModuleHandleW(nullptr);
    // The wait-watcher command in hosts/window_tool.cpp looks for this class name, so the two must
    // change together.
    design.lpszClassName = L"NubeloPopupWatcher";
    RegisterClassExW(&design);
    return CreateWindowExW(0, design.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, design.hInstance,
                           nullptr);
}

}  // namespace

Reach Update(const TagLetter& update) {
    const Owners owners = Find(std::wstring(update.tag.begin(), update.tag.end()));
    bool done = false, silent = owners.silent;
    for (HWND mailbox : owners.mailboxes) {
        int32_t reply = nubelo::kReplyNotMine;
        if (Send(mailbox, update, reply) == LetterSent::NoAnswer) silent = true;
        done = done || reply == nubelo::kReplyDone;
    }
    // One success outweighs silence: if one owner replies kReplyDone and another does not answer,
    // the result is Done.
    return done ? Reach::Done : silent ? Reach::NoAnswer : Reach::NoSuchTag;
}

Reach Close(const std::wstring& tag) {
    const Owners owners = Find(tag);
    bool done = false, silent = owners.silent;
    std::vector<HWND> windows;
    for (HWND mailbox : owners.mailboxes) {
        int32_t window = 0;
        // Asked before the Close letter, since a closed notification may have no mailbox left to
        // ask.
        Send(mailbox, Letter(LetterKind::Window, tag), window);
        int32_t reply = nubelo::kReplyNotMine;
        if (Send(mailbox, Letter(LetterKind::Close, tag), reply) == LetterSent::NoAnswer) silent = true;
        if (reply != nubelo::kReplyDone) continue;
        done = true;
        // Window handles have 32 significant bits even in 64-bit processes, so the reply can carry
        // one; going through intptr_t extends the sign.
        if (window) windows.push_back(reinterpret_cast<HWND>(static_cast<intptr_t>(window)));
    }
    // Its host answers once the window is gone; the wait covers a window
    // that the system is still taking down.
    const std::optional<ULONGLONG> deadline = GetTickCount64() + kCloseWaitMs;
    // All windows share one deadline: if the first uses up the 5000 ms, Pump returns false at once
    // for the others.
    for (HWND window : windows)
        while (IsWindow(window) && Pump(20, deadline)) {
        }
    return done ? Reach::Done : silent ? Reach::NoAnswer : Reach::NoSuchTag;
}

Outcome WaitForResult(const std::wstring& tag, std::optional<DWORD> timeoutMs,
                      const std::function<std::optional<std::wstring>()>& journal) {
    std::optional<ULONGLONG> deadline;
    if (timeoutMs) deadline = GetTickCount64() + *timeoutMs;
    g_watched = U16(tag);
    const HWND watcher = OpenWatcher();
    if (!watcher) return {Outcome::NoAnswer, L""};
    TagLetter watch = Letter(LetterKind::Watch, tag);
    watch.watcher = int32_t(reinterpret_cast<intptr_t>(watcher));
    for (;;) {
        const Owners owners = Find(tag);
        if (owners.mailboxes.empty()) {
            // Tested before the journal, because a silent mailbox may still hold the tag and the
            // journal's entry would then be an older outcome.
            if (owners.silent) return {Outcome::NoAnswer, L""};
            if (std::optional<std::wstring> kept = journal()) return {Outcome::Result, *kept};
            if (!Pump(kPollMs, deadline)) return {Outcome::TimedOut, L""};
            continue;
        }
        const HWND mailbox = owners.mailboxes.front();
        // Cleared before the Watch letter goes out, so an outcome from an earlier round is not
        // taken for this one and a quick new one is not lost.
        g_outcome.reset();
        int32_t reply = nubelo::kReplyNotMine;
        if (Send(mailbox, watch, reply) == LetterSent::NoAnswer) return {Outcome::NoAnswer, L""};
        if (reply != nubelo::kReplyDone) continue;  // it closed meanwhile: look again
        // A closing notification tells its watchers before its mailbox goes.
        while (!g_outcome && IsWindow(mailbox))
            if (!Pump(kPollMs, deadline)) return {Outcome::TimedOut, L""};
        // The next round searches again and, if nothing holds the tag by then, asks the journal.
        if (!g_outcome) continue;  // its host went without a word
        // Another took its place: that one is the newest now.
        if (*g_outcome == u"REPLACED") continue;
        return {Outcome::Result, std::wstring(g_outcome->begin(), g_outcome->end())};
    }
}

}  // namespace popup_letters
