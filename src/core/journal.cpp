#include "core/journal.h"

#include "core/tag_letter.h"

#include <algorithm>
#include <array>

namespace nubelo {
namespace {

constexpr std::string_view kMarker = "NBJ1 ";
// Longer than any entry this code writes (8,000 bytes of escaped header and
// body at the very most); a longer line is not one of ours.
constexpr size_t kMaxLineBytes = 16384;
// A reader takes at most this much of a generation's end: a generation of
// ours is far smaller, and a file that something else filled stays cheap.
constexpr size_t kMaxReadBytes = size_t(32) << 20;
// What a writer reads of the current generation's end to find its last
// entry: enough for a usual one first, then enough for the longest.
constexpr size_t kTailBytes[] = {4096, 2 * kMaxLineBytes};
// What a writer reads at most to count the entries after junk: more than
// a generation of usual entries, and little enough to read while a popup
// closes.
constexpr size_t kWriterCountBytes = size_t(1) << 20;
constexpr int kLockPollMs = 10;
// 9999-12-30, UTC: the latest time that every local clock can still give
// as a date (automation dates end with 9999).
constexpr int64_t kLatestTimeMs = 253402128000000;
constexpr int64_t kMaxOrdinal = 99999999;

// CRC-32 (the polynomial of zip and PNG), from a table made at the first
// use rather than stored in the module.
uint32_t Crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            t[i] = crc;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) crc = (crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(c)) & 0xFF];
    return ~crc;
}

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// At most limit code units, never ending between the halves of a pair.
std::u16string_view Cut(std::u16string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t n = limit;
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return text.substr(0, n);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-8 with the escapes; a lone surrogate becomes U+FFFD.
void AppendText(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                AppendUtf8(out, c);
            }
        }
    }
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF)
// with the escapes undone; nullopt for anything else.
std::optional<std::u16string> ParseText(std::string_view field, size_t limit) {
    std::u16string text;
    for (size_t i = 0; i < field.size();) {
        const unsigned char b = static_cast<unsigned char>(field[i]);
        char32_t c = 0;
        if (b == '\\') {
            if (i + 1 >= field.size()) return std::nullopt;
            const char e = field[i + 1];
            i += 2;
            if (e == '\\') c = '\\';
            else if (e == 't') c = '\t';
            else if (e == 'n') c = '\n';
            else if (e == 'r') c = '\r';
            else if (e == 'x' && i + 2 <= field.size() && HexValue(field[i]) >= 0 && HexValue(field[i + 1]) >= 0) {
                c = char32_t(HexValue(field[i]) * 16 + HexValue(field[i + 1]));
                i += 2;
            } else {
                return std::nullopt;
            }
        } else if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return std::nullopt;  // written only as escapes
            c = b;
            ++i;
        } else {
            const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
            if (extra < 0 || b > 0xF4) return std::nullopt;
            c = b & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                if (i + size_t(k) >= field.size()) return std::nullopt;
                const unsigned char next = static_cast<unsigned char>(field[i + size_t(k)]);
                if ((next & 0xC0) != 0x80) return std::nullopt;
                c = (c << 6) | (next & 0x3F);
            }
            const char32_t least[] = {0, 0x80, 0x800, 0x10000};
            if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
            i += size_t(extra) + 1;
        }
        if (c >= 0x10000) {
            text += char16_t(0xD800 + ((c - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += char16_t(c);
        }
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

// A decimal number from 0 to most, no sign, no leading zero.
std::optional<int64_t> ParseNumber(std::string_view field, int64_t most) {
    if (field.empty() || field.size() > 18 || (field.size() > 1 && field[0] == '0')) return std::nullopt;
    int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

void AppendNumber(std::string& out, int64_t value) {
    char digits[20];
    int n = 0;
    uint64_t v = value < 0 ? 0 : uint64_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out += digits[--n];
}

bool ResultCharacters(std::u16string_view result) {
    for (const char16_t c : result)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
    return true;
}

// One entry from the text after the marker, or nullopt.
std::optional<DecodedEntry> ParseEntry(std::string_view line) {
    if (line.size() < 9 || line[8] != ' ') return std::nullopt;
    uint32_t crc = 0;
    for (size_t i = 0; i < 8; ++i) {
        const int v = HexValue(line[i]);
        if (v < 0) return std::nullopt;
        crc = (crc << 4) | uint32_t(v);
    }
    const std::string_view payload = line.substr(9);
    if (Crc32(payload) != crc) return std::nullopt;

    std::string_view fields[8];
    size_t count = 0, start = 0;
    for (size_t i = 0; i <= payload.size(); ++i) {
        if (i < payload.size() && payload[i] != '\t') continue;
        if (count == 8) return std::nullopt;
        fields[count++] = payload.substr(start, i - start);
        start = i + 1;
    }
    if (count != 8) return std::nullopt;

    DecodedEntry decoded;
    JournalEntry& e = decoded.entry;
    const auto ordinal = ParseNumber(fields[0], kMaxOrdinal);
    const auto closed = ParseNumber(fields[2], kLatestTimeMs);
    if (!ordinal || !closed || (fields[3] != "0" && fields[3] != "1")) return std::nullopt;
    if (!fields[1].empty()) {
        e.shownAtMs = ParseNumber(fields[1], kLatestTimeMs);
        if (!e.shownAtMs) return std::nullopt;
    }
    decoded.ordinal = *ordinal;
    e.closedAtMs = *closed;
    e.seen = fields[3] == "1";
    auto result = ParseText(fields[4], kJournalResultLimit);
    auto tag = ParseText(fields[5], kJournalTagLimit);
    auto header = ParseText(fields[6], kJournalTextLimit);
    auto body = ParseText(fields[7], kJournalTextLimit);
    if (!result || !tag || !header || !body || !ResultCharacters(*result)) return std::nullopt;
    e.result = std::move(*result);
    e.tag = std::move(*tag);
    e.header = std::move(*header);
    e.body = std::move(*body);
    return decoded;
}

// The first entry in the line that holds to the line's end: bytes another
// program left before an entry cost nothing but themselves.
std::optional<DecodedEntry> ParseLine(std::string_view line) {
    if (line.size() > kMaxLineBytes + kMaxLineBytes) line = line.substr(line.size() - 2 * kMaxLineBytes);
    for (size_t at = line.find(kMarker); at != std::string_view::npos; at = line.find(kMarker, at + 1)) {
        std::string_view rest = line.substr(at + kMarker.size());
        if (rest.size() > kMaxLineBytes) continue;
        if (auto entry = ParseEntry(rest)) return entry;
    }
    return std::nullopt;
}

// Waits for the lock at most waitMs, and not at all when there is none to
// take.
JournalFiles::Lock TakeLock(JournalFiles& files, uint64_t waitMs) {
    const uint64_t start = files.MonotonicMs();
    for (;;) {
        const JournalFiles::Lock lock = files.TryLock();
        if (lock != JournalFiles::Lock::Held) return lock;
        const uint64_t waited = files.MonotonicMs() - start;
        if (waited >= waitMs) return lock;
        files.Sleep(int(std::min<uint64_t>(kLockPollMs, waitMs - waited)));
    }
}

// The ordinal the next entry of the current generation takes, and whether
// the file lacks a final line break; nullopt when it cannot be read.
struct Tail {
    int64_t next = 0;
    bool needsBreak = false;
};
std::optional<Tail> ReadTail(JournalFiles& files) {
    std::string bytes;
    bool whole = false;
    std::vector<DecodedEntry> entries;
    Tail tail;
    for (const size_t size : kTailBytes) {
        const JournalFiles::Read read = files.ReadEnd(0, size, bytes, whole);
        if (read == JournalFiles::Read::Missing) return Tail{};
        if (read != JournalFiles::Read::Done) return std::nullopt;
        tail.needsBreak = !bytes.empty() && bytes.back() != '\n';
        DecodeJournal(bytes, entries);
        if (!entries.empty()) {
            tail.next = entries.back().ordinal + 1;
            return tail;
        }
        if (whole) return tail;
    }
    // Junk at the end, longer than any entry: count what the file holds. A
    // file longer than a generation of ours starts the next one.
    if (files.ReadEnd(0, kWriterCountBytes, bytes, whole) != JournalFiles::Read::Done) return std::nullopt;
    DecodeJournal(bytes, entries);
    tail.next = whole ? int64_t(entries.size()) : kJournalGenerationEntries;
    return tail;
}

JournalWrite AppendLocked(JournalFiles& files, const JournalEntry& entry) {
    std::optional<Tail> tail = ReadTail(files);
    if (!tail) return JournalWrite::Failed;
    if (tail->next >= kJournalGenerationEntries) {
        // A journal that cannot start a new generation takes no more
        // entries: it never grows past its bound.
        if (!files.Rotate()) return JournalWrite::Failed;
        *tail = Tail{};
    }
    std::string line = tail->needsBreak ? "\n" : "";
    line += EncodeJournalEntry(entry, tail->next);
    return files.Append(line) ? JournalWrite::Written : JournalWrite::Failed;
}

}  // namespace

std::string EncodeJournalEntry(const JournalEntry& entry, int64_t ordinal) {
    std::string payload;
    AppendNumber(payload, std::clamp<int64_t>(ordinal, 0, kMaxOrdinal));
    payload += '\t';
    if (entry.shownAtMs) AppendNumber(payload, std::clamp<int64_t>(*entry.shownAtMs, 0, kLatestTimeMs));
    payload += '\t';
    AppendNumber(payload, std::clamp<int64_t>(entry.closedAtMs, 0, kLatestTimeMs));
    payload += entry.seen ? "\t1\t" : "\t0\t";
    std::u16string result(Cut(entry.result, kJournalResultLimit));
    if (!ResultCharacters(result)) result.clear();
    AppendText(payload, result);
    payload += '\t';
    AppendText(payload, Cut(entry.tag, kJournalTagLimit));
    payload += '\t';
    AppendText(payload, Cut(entry.header, kJournalTextLimit));
    payload += '\t';
    AppendText(payload, Cut(entry.body, kJournalTextLimit));

    std::string line(kMarker);
    const uint32_t crc = Crc32(payload);
    for (int shift = 28; shift >= 0; shift -= 4) line += kHex[(crc >> shift) & 15];
    line += ' ';
    line += payload;
    line += '\n';
    return line;
}

void DecodeJournal(std::string_view bytes, std::vector<DecodedEntry>& out) {
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        // A carriage return that an editor added is no part of the entry.
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto entry = ParseLine(line)) out.push_back(std::move(*entry));
        start = end + 1;
    }
}

// As tags compare everywhere: a notification that took another's place by
// its tag is found by the same tag.
bool JournalTagsEqual(std::u16string_view a, std::u16string_view b) { return SameTag(a, b); }

const JournalEntry* LatestWithTag(const std::vector<JournalEntry>& newestFirst, std::u16string_view tag) {
    if (tag.empty()) return nullptr;
    for (const JournalEntry& entry : newestFirst)
        if (JournalTagsEqual(entry.tag, tag)) return &entry;
    return nullptr;
}

JournalWrite AppendToJournal(JournalFiles& files, const JournalEntry& entry, uint64_t lockWaitMs) {
    const JournalFiles::Lock lock = TakeLock(files, lockWaitMs);
    if (lock == JournalFiles::Lock::Held) return JournalWrite::LockTimedOut;
    if (lock == JournalFiles::Lock::Unavailable) return JournalWrite::Failed;
    const JournalWrite written = AppendLocked(files, entry);
    files.Unlock();
    return written;
}

JournalRead ReadJournal(JournalFiles& files, std::vector<JournalEntry>& newestFirst) {
    newestFirst.clear();
    const bool locked = TakeLock(files, kJournalLockWaitMs) == JournalFiles::Lock::Taken;
    std::vector<DecodedEntry> entries;
    bool any = false, failed = false;
    for (int generation = 1; generation >= 0; --generation) {
        std::string bytes;
        bool whole = false;
        const JournalFiles::Read read = files.ReadEnd(generation, kMaxReadBytes, bytes, whole);
        if (read == JournalFiles::Read::Missing) continue;
        any = true;
        if (read == JournalFiles::Read::Failed) failed = true;
        else DecodeJournal(bytes, entries);
    }
    if (locked) files.Unlock();
    if (failed) return JournalRead::Unreadable;
    if (!any) return JournalRead::None;
    newestFirst.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) newestFirst.push_back(std::move(it->entry));
    return JournalRead::Read;
}

}  // namespace nubelo
