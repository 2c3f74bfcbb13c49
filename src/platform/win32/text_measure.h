// Text measured through GDI in the font it is drawn with: the layout asks in
// twips, the painting in pixels, and both break lines by the same rule.
#pragma once

#include <windows.h>

#include <optional>

#include "core/text_lines.h"
#include "platform/win32/wide_glyphs.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

// Measures through dc in the font selected into it; lengths are pixels times
// unit. The caller keeps the selection for the measure's lifetime.
class GdiTextMeasure final : public TextMeasure {
public:
    GdiTextMeasure(HDC dc, double unit);
    double Width(std::u16string_view run) const override;
    size_t Fit(std::u16string_view run, double width) const override;
    double LineHeight() const override { return lineHeight_ * unit_; }
    // The line height in pixels: the font's cell, descenders included.
    int LinePixels() const { return lineHeight_; }
    // Draws one line left to right at x, y (the top), characters beyond the
    // first plane by their glyphs.
    void DrawLine(int x, int y, std::u16string_view line) const;

private:
    int PiecePixels(const TextPiece& piece) const;
    HDC dc_;
    WideGlyphs wide_;
    double unit_;
    int lineHeight_ = 0;
};

// A font's measure of its own, in twips at the screen's resolution: a memory
// device context that holds the font.
class FontTextMeasure {
public:
    explicit FontTextMeasure(HFONT font);
    ~FontTextMeasure();
    FontTextMeasure(const FontTextMeasure&) = delete;
    FontTextMeasure& operator=(const FontTextMeasure&) = delete;
    const TextMeasure* Measure() const { return measure_ ? &*measure_ : nullptr; }

private:
    unique_hdc dc_;
    HGDIOBJ previous_ = nullptr;
    std::optional<GdiTextMeasure> measure_;
};

}  // namespace nubelo::win32
