/*
 * Finds glyphs for characters beyond the first plane by reading the selected font's cmap table,
 * and cuts text into ordinary runs and single surrogate pairs. The first glyph lookup loads the
 * character groups, and later ones search that cached list, so the context must keep the same font
 * selected.
 */
#include "platform/win32/wide_glyphs.h"

#include <algorithm>

namespace nubelo::win32 {
namespace {

constexpr DWORD kCmapTag = 0x70616D63;  // "cmap", as GetFontData takes a tag

bool High(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Font tables are big-endian; a read past the end gives 0.
uint32_t Read16(const std::vector<uint8_t>& d, size_t at) {
    return at + 2 <= d.size() ? (uint32_t(d[at]) << 8) | d[at + 1] : 0;
}
uint32_t Read32(const std::vector<uint8_t>& d, size_t at) { return (Read16(d, at) << 16) | Read16(d, at + 2); }

}  // namespace

// Only the subtables that map whole code points (format 12, Unicode): each
// field is checked against the table's size before it is read.
void WideGlyphs::Load() const {
    // Set before the early returns, so a font without a usable table is not queried again.
    loaded_ = true;
    const DWORD size = ::GetFontData(dc_, kCmapTag, 0, nullptr, 0);
    if (size == GDI_ERROR || size < 4 || size > (16u << 20)) return;
    std::vector<uint8_t> data(size);
    if (::GetFontData(dc_, kCmapTag, 0, data.data(), size) != size) return;
    const uint32_t tables = Read16(data, 2);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 4 + size_t(i) * 8;
        if (record + 8 > data.size()) return;
        const uint32_t platform = Read16(data, record), encoding = Read16(data, record + 2);
        const size_t offset = Read32(data, record + 4);
        const bool unicode = (platform == 3 && encoding == 10) || platform == 0;
        if (!unicode || offset + 16 > data.size() || Read16(data, offset) != 12) continue;
        const uint32_t count = Read32(data, offset + 12);
        // Dividing the remaining bytes by the 12-byte group size avoids a product of count that
        // could overflow.
        if (count > (data.size() - offset - 16) / 12) continue;
        for (uint32_t g = 0; g < count; ++g) {
            const size_t at = offset + 16 + size_t(g) * 12;
            groups_.push_back({Read32(data, at), Read32(data, at + 4), Read32(data, at + 8)});
        }
        return;
    }
}

std::optional<WORD> WideGlyphs::Glyph(char32_t character) const {
    if (!loaded_) Load();
    for (const Group& g : groups_) {
        if (character < g.first || character > g.last) continue;
        // A group starting at 0x1F600 with glyph 500 gives 503 for 0x1F603. Glyph 0 means missing,
        // and a larger index than 16 bits cannot be returned.
        const uint32_t glyph = g.glyph + (character - g.first);
        if (glyph == 0 || glyph > 0xFFFF) return std::nullopt;
        return WORD(glyph);
    }
    return std::nullopt;
}

bool HasWide(std::u16string_view run) {
    for (size_t i = 0; i + 1 < run.size(); ++i)
        if (High(run[i]) && Low(run[i + 1])) return true;
    return false;
}

// The pieces are views in the run's order that together cover it, so the run's characters must
// outlive them.
std::vector<TextPiece> SplitWide(std::u16string_view run) {
    std::vector<TextPiece> pieces;
    size_t start = 0;
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        if (!High(run[i]) || !Low(run[i + 1])) continue;
        if (i > start) pieces.push_back({run.substr(start, i - start)});
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        const char32_t wide = 0x10000 + ((char32_t(run[i]) - 0xD800) << 10) + (char32_t(run[i + 1]) - 0xDC00);
        pieces.push_back({run.substr(i, 2), wide});
        start = i + 2;
        // Steps over the low half, which the pair has already used.
        ++i;
    }
    if (start < run.size()) pieces.push_back({run.substr(start)});
    return pieces;
}

}  // namespace nubelo::win32
