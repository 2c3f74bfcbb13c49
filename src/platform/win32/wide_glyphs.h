// Characters beyond the first 65,536 (most emoji) through GDI: Wine's GDI
// takes a surrogate pair as two characters it has no glyph for, so these
// are looked up in the font's own character map and drawn by glyph index.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nubelo::win32 {

// The character map of the font selected into a device context, read once.
class WideGlyphs {
public:
    explicit WideGlyphs(HDC dc) : dc_(dc) {}
    // The glyph of a character beyond the first plane; nullopt when the font
    // has none.
    std::optional<WORD> Glyph(char32_t character) const;

private:
    struct Group {
        uint32_t first, last, glyph;
    };
    void Load() const;
    HDC dc_;
    mutable bool loaded_ = false;
    mutable std::vector<Group> groups_;
};

// A run of text cut where characters beyond the first plane stand: each
// piece is either ordinary text or one such character (its two units).
struct TextPiece {
    std::u16string_view text;
    char32_t wide = 0;  // the character, for a piece of one; 0 otherwise
};
std::vector<TextPiece> SplitWide(std::u16string_view run);
bool HasWide(std::u16string_view run);

}  // namespace nubelo::win32
