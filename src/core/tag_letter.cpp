/*
 * Turns tag letters into little-endian bytes and back, and gives tags their rules, case folding
 * and lookup key. Encoding checks the whole letter first, then writes a twelve-byte head, the tag
 * and the fields of its kind. Decoding walks the same order through a bounds-checked cursor and
 * gives up at the first field that does not hold. Both sides use the same limits, so the two
 * switches over the kind must change together. The comparison and the key both go through the same
 * folding, so tags that compare equal also share a key.
 */
#include "core/tag_letter.h"

#include "core/ascii_text.h"

namespace nubelo {
namespace {

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// One unit gives exactly one unit, so folding never changes a tag's length; surrogates pass
// through unchanged.
char16_t FoldUnit(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 0x20);
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs each capital with the small letter after it;
        // from 0x139 to 0x148 and from 0x179 on the capitals are the odd codes.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        // These have no partner in the next code. Without this line the parity rule would turn
        // 0x130 into 0x131, 0x138 into 0x139 and 0x17F into 0x180.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        // 0x100 is even and becomes 0x101; 0x139 lies in an odd-capital stretch and becomes 0x13A.
        const bool capital = oddCapitals ? (c & 1) : !(c & 1);
        return capital ? char16_t(c + 1) : c;
    }
    if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) return char16_t(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
    return c;
}

// --- the byte stream -----------------------------------------------------------------

class Writer {
public:
    void Put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void PutText(const std::u16string& text) {
        Put32(uint32_t(text.size()));
        for (char16_t c : text) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
    }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Get32(uint32_t& v) {
        // at_ never passes size_, so the subtraction cannot wrap.
        if (size_ - at_ < 4) return false;
        v = uint32_t(data_[at_]) | uint32_t(data_[at_ + 1]) << 8 | uint32_t(data_[at_ + 2]) << 16 |
            uint32_t(data_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    // The count is checked against the limit and the bytes left before the resize, so a false
    // count cannot cause a huge allocation. Halving the remainder avoids doubling the count, which
    // could overflow a 32-bit size_t.
    bool GetText(std::u16string& text, size_t most) {
        uint32_t count = 0;
        if (!Get32(count) || count > most || (size_ - at_) / 2 < count) return false;
        text.resize(count);
        for (uint32_t i = 0; i < count; ++i, at_ += 2) text[i] = char16_t(data_[at_] | data_[at_ + 1] << 8);
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Relies on the kinds being numbered without gaps from Query to Outcome.
bool KnownKind(uint32_t kind) { return kind >= uint32_t(LetterKind::Query) && kind <= uint32_t(LetterKind::Outcome); }

bool Fits(const TagLetter& l) {
    return CheckTag(l.tag) == TagProblem::None && l.header.size() <= kMaxLetterText &&
           l.body.size() <= kMaxLetterText && l.iconFile.size() <= kMaxLetterText &&
           l.result.size() <= kMaxResultLength && (l.fields & ~uint32_t(kUpdateAll)) == 0 &&
           KnownKind(uint32_t(l.kind));
}

}  // namespace

TagProblem CheckTag(std::u16string_view tag) {
    if (tag.size() > kMaxTagLength) return TagProblem::TooLong;
    for (char16_t c : tag)
        if (IsControl(c)) return TagProblem::ControlCharacter;
    return TagProblem::None;
}

std::u16string FoldTag(std::u16string_view tag) {
    std::u16string folded(tag);
    for (char16_t& c : folded) c = FoldUnit(c);
    return folded;
}

bool SameTag(std::u16string_view a, std::u16string_view b) { return FoldTag(a) == FoldTag(b); }

std::u16string MailboxKey(std::u16string_view tag) {
    uint32_t hash = 2166136261u;  // FNV-1a over the folded units, low byte first
    for (char16_t c : FoldTag(tag)) {
        // Unsigned arithmetic wraps modulo 2^32, which the hash needs.
        hash = (hash ^ uint8_t(c)) * 16777619u;
        hash = (hash ^ uint8_t(c >> 8)) * 16777619u;
    }
    return u"NubeloTag " + WidenAscii(IntegerText(hash, 8, 16));
}

std::vector<uint8_t> EncodeLetter(const TagLetter& l) {
    if (!Fits(l)) return {};
    Writer w;
    w.Put32(kLetterVersion);
    w.Put32(uint32_t(l.kind));
    w.Put32(0);  // the size, below
    w.PutText(l.tag);
    switch (l.kind) {
    case LetterKind::Update:
        w.Put32(l.fields);
        // Sign-extended: -1 travels as 0xFFFFFFFF, and the decoder's range check reads it back as
        // -1, while 0x0000FFFF is refused as 65535.
        w.Put32(uint32_t(int32_t(l.icon)));
        w.Put32(uint32_t(l.progress));
        w.PutText(l.header);
        w.PutText(l.body);
        w.PutText(l.iconFile);
        break;
    case LetterKind::Watch: w.Put32(uint32_t(l.watcher)); break;
    case LetterKind::Outcome: w.PutText(l.result); break;
    // The other kinds are only head and tag: with the tag "ab", 12 + 4 + 4 = 20 bytes.
    default: break;
    }
    const uint32_t size = uint32_t(w.bytes.size());
    // Fills bytes 8 to 11, the third word of the head, now that the length is known.
    for (int i = 0; i < 4; ++i) w.bytes[8 + i] = uint8_t(size >> (8 * i));
    return std::move(w.bytes);
}

std::optional<TagLetter> DecodeLetter(const uint8_t* data, size_t size) {
    if (!data || size > kMaxLetterBytes) return std::nullopt;
    Reader r(data, size);
    uint32_t version = 0, kind = 0, stated = 0;
    if (!r.Get32(version) || version != kLetterVersion) return std::nullopt;
    if (!r.Get32(kind) || !KnownKind(kind)) return std::nullopt;
    // The size counts the whole letter, head included.
    if (!r.Get32(stated) || stated != size) return std::nullopt;
    TagLetter l;
    l.kind = LetterKind(kind);
    if (!r.GetText(l.tag, kMaxTagLength) || CheckTag(l.tag) != TagProblem::None) return std::nullopt;
    switch (l.kind) {
    case LetterKind::Update: {
        uint32_t icon = 0, progress = 0;
        if (!r.Get32(l.fields) || (l.fields & ~uint32_t(kUpdateAll)) != 0) return std::nullopt;
        if (!r.Get32(icon) || int32_t(icon) < INT16_MIN || int32_t(icon) > INT16_MAX) return std::nullopt;
        if (!r.Get32(progress)) return std::nullopt;
        l.icon = int16_t(int32_t(icon));
        l.progress = int32_t(progress);
        if (!r.GetText(l.header, kMaxLetterText) || !r.GetText(l.body, kMaxLetterText) ||
            !r.GetText(l.iconFile, kMaxLetterText))
            return std::nullopt;
        break;
    }
    case LetterKind::Watch: {
        uint32_t watcher = 0;
        if (!r.Get32(watcher)) return std::nullopt;
        l.watcher = int32_t(watcher);
        break;
    }
    case LetterKind::Outcome:
        if (!r.GetText(l.result, kMaxResultLength)) return std::nullopt;
        break;
    default: break;
    }
    // Catches surplus bytes even when the stated size includes them.
    if (!r.AtEnd()) return std::nullopt;
    return l;
}

}  // namespace nubelo
