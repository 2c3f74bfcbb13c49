#include "platform/win32/fallback_fonts.h"

#include <algorithm>
#include <iterator>

#include "core/text_lines.h"
#include "platform/win32/wide_glyphs.h"
#include "platform/win32/wide_text.h"

namespace nubelo::win32 {
namespace {

// The Windows fonts first, then those of Debian and other Linux systems.
constexpr const wchar_t* kFallbackFaces[] = {
    L"Segoe UI",       L"Microsoft YaHei", L"Yu Gothic",   L"Malgun Gothic",       L"Arial Unicode MS",
    L"Segoe UI Emoji", L"Segoe UI Symbol", L"DejaVu Sans", L"WenQuanYi Micro Hei", L"Symbola",
};

// Characters that need no glyph of their own: spaces, line ends, controls.
bool NeedsNoGlyph(char16_t c) {
    return c < 0x21 || (c >= 0x7F && c < 0xA0) || c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF;
}
bool HighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool LowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

FallbackFonts::FallbackFonts(int height, bool bold)
    : height_(height), bold_(bold) {
    candidates_.reserve(std::size(kFallbackFaces));
    for (const wchar_t* name : kFallbackFaces) candidates_.emplace_back().name = name;
}

HDC FallbackFonts::Dc() {
    if (!dc_) dc_.reset(::CreateCompatibleDC(nullptr));  // only once a fitted label asks
    return dc_.get();
}

size_t FallbackFonts::Missing(HFONT font, std::u16string_view text) {
    if (!Dc() || !font) return text.size();
    text = text.substr(0, std::min(text.size(), kMaxLineUnits));
    ScopedSelect selected(dc_.get(), font);
    std::vector<WORD> glyphs(text.size());
    if (text.empty() ||
        ::GetGlyphIndicesW(dc_.get(), WideRun(text), int(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
            GDI_ERROR)
        return 0;
    // Characters beyond the first plane are looked up in the font's own map.
    const WideGlyphs wide(dc_.get());
    size_t missing = 0;
    for (const TextPiece& piece : SplitWide(text)) {
        if (piece.wide) {
            if (!wide.Glyph(piece.wide)) ++missing;
            continue;
        }
        const size_t at = size_t(piece.text.data() - text.data());
        for (size_t i = 0; i < piece.text.size(); ++i)
            if (glyphs[at + i] == 0xFFFF && !NeedsNoGlyph(piece.text[i]) && !LowSurrogate(piece.text[i]) &&
                !HighSurrogate(piece.text[i]))
                ++missing;
    }
    return missing;
}

// Whether the system has the face: a font asked for by a name it does not
// know comes back as another face.
bool FallbackFonts::Present(Candidate& c) {
    if (c.tried) return c.present;
    c.tried = true;
    c.font.reset(::CreateFontW(height_, 0, 0, 0, bold_ ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                               c.name));
    if (!c.font || !Dc()) return false;
    ScopedSelect selected(dc_.get(), c.font.get());
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc_.get(), LF_FACESIZE, face);
    c.present = ::lstrcmpiW(face, c.name) == 0;
    if (!c.present) c.font.reset();
    return c.present;
}

HFONT FallbackFonts::For(HFONT face, std::u16string_view text) {
    text = text.substr(0, std::min(text.size(), kMaxLineUnits));  // all that Missing looks at
    if (face == lastFace_ && text == lastText_) return lastFont_;
    HFONT chosen = face;
    size_t fewest = Missing(face, text);
    for (Candidate& c : candidates_) {
        if (fewest == 0) break;
        if (!Present(c)) continue;
        const size_t missing = Missing(c.font.get(), text);
        if (missing < fewest) {
            fewest = missing;
            chosen = c.font.get();
        }
    }
    lastFace_ = face;
    lastText_ = std::u16string(text);
    lastFont_ = chosen;
    return chosen;
}

}  // namespace nubelo::win32
