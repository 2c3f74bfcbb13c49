// The journal of outcomes: one entry for every notification that closed,
// kept per user in files that many processes append to at once, and read
// back by any later process.
//
// Storage. Two generations of an append-only text file, one entry a line:
//   NBJ1 <crc32 of the rest, 8 hex digits> <ordinal>\t<shown at>\t<closed at>\t<seen>\t<result>\t<tag>\t<header>\t<body>\n
// Times are milliseconds since 1970-01-01 UTC (shown at is empty for a
// notification that never showed); texts are UTF-8 with "\\", "\t", "\n",
// "\r" and "\xHH" escapes, so an entry never holds a raw line break. Each
// entry is written in one call, under the journal's lock, at the end of the
// current generation. The ordinal counts the entries of that generation:
// the writer that would write the 1,000th-and-first one first turns the
// current generation into the older one (a rename, replacing it), so the two
// always hold at least the latest 1,000 entries and never more than about
// 2,000.
//
// Recovery. A reader takes every line whose checksum and fields hold, and
// skips everything else: an entry torn by a crash or a full disk, bytes that
// another program appended, a line edited by hand. An entry that was
// appended right after junk with no line break in between is still found
// (a reader looks for an entry's start inside a line that does not hold).
//
// Nothing here blocks for long: a writer that cannot take the lock within
// 2 s drops its entry, and a journal that cannot be written at all (no
// folder, no rights, a full disk, a file held open) loses the entry and
// nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubelo {

struct JournalEntry {
    std::optional<int64_t> shownAtMs;  // none: it never showed (it ended queued)
    int64_t closedAtMs = 0;
    std::u16string tag;
    std::u16string header;
    std::u16string body;
    std::u16string result;
    bool seen = false;
    bool operator==(const JournalEntry&) const = default;
};

// What an entry keeps at most, in UTF-16 code units; longer texts are cut
// (never inside a surrogate pair).
inline constexpr size_t kJournalTagLimit = 64;
inline constexpr size_t kJournalTextLimit = 1000;  // the header's and the body's
inline constexpr size_t kJournalResultLimit = 32;
// The entries a generation holds before the next writer starts a new one.
inline constexpr int64_t kJournalGenerationEntries = 1000;
// How long a writer or reader waits for the lock.
inline constexpr uint64_t kJournalLockWaitMs = 2000;

// --- the format, as pure functions ---------------------------------------------

// The entry as one line, with its line break; texts cut to the limits.
std::string EncodeJournalEntry(const JournalEntry& entry, int64_t ordinal);

// Every whole entry in bytes, in file order (oldest first), each with its
// ordinal. bytes may begin inside an entry (a read of a file's end): that
// first piece is skipped as any other broken line is.
struct DecodedEntry {
    JournalEntry entry;
    int64_t ordinal = 0;
};
void DecodeJournal(std::string_view bytes, std::vector<DecodedEntry>& out);

// Tags compare without regard to case.
bool JournalTagsEqual(std::u16string_view a, std::u16string_view b);
// The newest entry with that tag (entries newest first), or nullptr.
const JournalEntry* LatestWithTag(const std::vector<JournalEntry>& newestFirst, std::u16string_view tag);

// --- the files, as the platform gives them -----------------------------------

// One user's journal: the lock and the two generations. An object serves
// one writer or reader on one thread; the lock it holds goes with it (and
// with its process: the system lets go of a dead process's lock).
class JournalFiles {
public:
    virtual ~JournalFiles() = default;

    enum class Lock { Taken, Held, Unavailable };
    // Takes the lock if it is free now, without waiting. Held: another
    // writer has it. Unavailable: there is no lock to take (no folder, no
    // rights), and waiting would not change that.
    virtual Lock TryLock() = 0;
    virtual void Unlock() = 0;

    enum class Read { Done, Missing, Failed };
    // The last maxBytes of a generation (0 the current one, 1 the older),
    // or all of it; whole tells which. Missing: no such file.
    virtual Read ReadEnd(int generation, size_t maxBytes, std::string& bytes, bool& whole) = 0;
    // Writes bytes at the end of the current generation in one call,
    // making the folder and the file when they are missing.
    virtual bool Append(std::string_view bytes) = 0;
    // The current generation becomes the older one, replacing it.
    virtual bool Rotate() = 0;

    // The clock and the pause of the lock's bounded wait.
    virtual uint64_t MonotonicMs() = 0;
    virtual void Sleep(int milliseconds) = 0;
};

// --- writing and reading ---------------------------------------------------------

enum class JournalWrite { Written, LockTimedOut, Failed };
// Appends the entry under the lock, starting a new generation when the
// current one is full. Waits at most lockWaitMs for the lock: a writer that
// would rather not wait long now may try again later with the rest.
JournalWrite AppendToJournal(JournalFiles& files, const JournalEntry& entry,
                             uint64_t lockWaitMs = kJournalLockWaitMs);

enum class JournalRead { None, Read, Unreadable };
// Every entry of both generations, newest first. None: there is no
// journal (out is empty). Unreadable: a file of it exists but cannot be
// read. The lock is waited for as a writer would, and the files are read
// without it when it cannot be had.
JournalRead ReadJournal(JournalFiles& files, std::vector<JournalEntry>& newestFirst);

}  // namespace nubelo
