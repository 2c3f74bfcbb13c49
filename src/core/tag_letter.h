// Tags, and the letters that other processes send a tagged notification.
//
// A tag names a notification across processes: a later one with the same tag
// takes its place, and any process can update or close it by its tag. The
// notification answers through a mailbox of its own thread, found by the
// key below; each letter it takes is outside input, so it is decoded here,
// field by field, and anything that is not a whole letter of a known version
// is refused before anything acts on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubelo {

inline constexpr size_t kMaxTagLength = 64;

enum class TagProblem { None, TooLong, ControlCharacter };
// Empty is a tag too (the untagged one); a tag is at most 64 UTF-16 units
// and holds no control character (C0, DEL or C1).
TagProblem CheckTag(std::u16string_view tag);

// The tag as tags compare, without regard to case: the letters of the Latin
// (Basic, Latin-1 and Extended-A), Greek and Cyrillic alphabets in lower
// case, every other character as it is.
std::u16string FoldTag(std::u16string_view tag);
bool SameTag(std::u16string_view a, std::u16string_view b);

// What the mailboxes of a tag are found by, and what a lock on it is named
// after: "NubeloTag " and the hash of the folded tag in eight hex digits.
// Two tags may share a key; a mailbox confirms the tag itself.
std::u16string MailboxKey(std::u16string_view tag);

// The letters. Every one names the tag it is meant for.
enum class LetterKind : uint32_t {
    Query = 1,    // is the tag yours? Reply kReplyNotMine, kReplyQueued or kReplyStanding
    Window = 2,   // the handle of your popup window (0 when none)
    Yield = 3,    // give up your title and slot: you end "REPLACED". kReplyDone
    Update = 4,   // new settings, in place. kReplyDone
    Close = 5,    // close with "CLOSED". kReplyDone once the window is gone
    Watch = 6,    // send your outcome to mailbox `watcher` when you close. kReplyDone
    Outcome = 7,  // to a watcher: the notification with `tag` closed with `result`
};
inline constexpr int32_t kReplyNotMine = 0;
inline constexpr int32_t kReplyDone = 1;
inline constexpr int32_t kReplyQueued = 1;
inline constexpr int32_t kReplyStanding = 2;

// The settings an Update carries.
enum UpdateField : uint32_t {
    kUpdateHeader = 1,
    kUpdateBody = 2,
    kUpdateIcon = 4,
    kUpdateIconFile = 8,
    kUpdateProgress = 16,
    kUpdateAll = 31,
};

struct TagLetter {
    LetterKind kind = LetterKind::Query;
    std::u16string tag;
    // Update
    uint32_t fields = 0;
    std::u16string header, body, iconFile;
    int16_t icon = 0;
    int32_t progress = -1;
    // Watch
    int32_t watcher = 0;
    // Outcome
    std::u16string result;
    bool operator==(const TagLetter&) const = default;
};

// The version that this build writes and reads; a letter of another is
// ignored.
inline constexpr uint32_t kLetterVersion = 1;
// The longest text a letter carries in any one field, and the largest letter.
inline constexpr size_t kMaxLetterText = 16384;
inline constexpr size_t kMaxLetterBytes = 12 + (4 + 2 * kMaxTagLength) + 12 + 3 * (4 + 2 * kMaxLetterText);
// A result in an Outcome is as long as a tag at most.
inline constexpr size_t kMaxResultLength = kMaxTagLength;
// What tells the letters apart from other data that arrives by the same
// message (WM_COPYDATA's dwData).
inline constexpr uint32_t kLetterMark = 0x4E42544C;

// Little-endian: version, kind, total size, then by kind. Texts are a count
// of UTF-16 units and the units. A letter that breaks a limit encodes to
// nothing.
std::vector<uint8_t> EncodeLetter(const TagLetter& letter);
// The letter, or nullopt for anything but one whole, valid letter of this
// version: cut short, with bytes left over, of another size than it says,
// an unknown kind or field, a tag that CheckTag refuses, or a text too long.
std::optional<TagLetter> DecodeLetter(const uint8_t* data, size_t size);

}  // namespace nubelo
