#include "platform/win32/fallback_fonts.h"

#include <algorithm>
#include <iterator>

#include "core/text_lines.h"
#include "platform/win32/wide_text.h"

namespace nubelo::win32 {
namespace {

// The Windows fonts first, then those of Debian and other Linux systems.
struct Face {
    const wchar_t* name;
    // Has the symbols and emoji beyond the first plane, which GDI cannot
    // look up one by one: only these faces count as drawing them.
    bool symbols;
};
constexpr Face kFallbackFaces[] = {
    {L"Segoe UI", false},        {L"Microsoft YaHei", false}, {L"Yu Gothic", false},
    {L"Malgun Gothic", false},   {L"Arial Unicode MS", false}, {L"Segoe UI Emoji", true},
    {L"Segoe UI Symbol", true},  {L"DejaVu Sans", false},     {L"WenQuanYi Micro Hei", false},
    {L"Symbola", true},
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
    for (const Face& face : kFallbackFaces) {
        Candidate& c = candidates_.emplace_back();
        c.name = face.name;
        c.symbols = face.symbols;
    }
}

HDC FallbackFonts::Dc() {
    if (!dc_) dc_.reset(::CreateCompatibleDC(nullptr));  // only once a fitted label asks
    return dc_.get();
}

size_t FallbackFonts::Missing(HFONT font, bool symbols, std::u16string_view text) {
    if (!Dc() || !font) return text.size();
    text = text.substr(0, std::min(text.size(), kMaxLineUnits));
    ScopedSelect selected(dc_.get(), font);
    std::vector<WORD> glyphs(text.size());
    if (text.empty() ||
        ::GetGlyphIndicesW(dc_.get(), WideRun(text), int(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
            GDI_ERROR)
        return 0;
    size_t missing = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (LowSurrogate(text[i])) continue;  // counted with its first half
        if (HighSurrogate(text[i])) missing += symbols ? 0 : 1;
        else if (glyphs[i] == 0xFFFF && !NeedsNoGlyph(text[i])) ++missing;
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
    size_t fewest = Missing(face, false, text);
    for (Candidate& c : candidates_) {
        if (fewest == 0) break;
        if (!Present(c)) continue;
        const size_t missing = Missing(c.font.get(), c.symbols, text);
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
