/*
 * Measures, fits and draws text through one GDI device context, counting in whole pixels and
 * multiplying by a unit only when a width is handed back. Runs with surrogate pairs are split into
 * pieces, and measuring, fitting and drawing all advance by the same per-piece pixel width, so a
 * line is drawn as wide as it was measured. The font-owning variant prepares a memory device
 * context first and then builds the measure on it.
 */
#include "platform/win32/text_measure.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/win32/screen.h"
#include "platform/win32/wide_text.h"

namespace nubelo::win32 {
namespace {

int Length(std::u16string_view run) { return int(std::min<size_t>(run.size(), INT_MAX)); }

}  // namespace

GdiTextMeasure::GdiTextMeasure(HDC dc, double unit) : dc_(dc), wide_(dc), unit_(unit) {
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(dc_, &metrics)) lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
}

// A wide character without a glyph falls through to the text call, just as drawing does; a failed
// call counts as 0 pixels.
int GdiTextMeasure::PiecePixels(const TextPiece& piece) const {
    SIZE size{};
    if (piece.wide) {
        if (const std::optional<WORD> glyph = wide_.Glyph(piece.wide)) {
            WORD g = *glyph;
            return ::GetTextExtentPointI(dc_, &g, 1, &size) ? size.cx : 0;
        }
    }
    if (piece.text.empty() || !::GetTextExtentPoint32W(dc_, WideRun(piece.text), Length(piece.text), &size)) return 0;
    return size.cx;
}

double GdiTextMeasure::Width(std::u16string_view run) const {
    if (!HasWide(run)) return PiecePixels({run}) * unit_;
    int pixels = 0;
    for (const TextPiece& piece : SplitWide(run)) pixels += PiecePixels(piece);
    return pixels * unit_;
}

void GdiTextMeasure::DrawLine(int x, int y, std::u16string_view line) const {
    for (const TextPiece& piece : SplitWide(line)) {
        std::optional<WORD> glyph = piece.wide ? wide_.Glyph(piece.wide) : std::nullopt;
        if (glyph) {
            WORD g = *glyph;
            ::ExtTextOutW(dc_, x, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(&g), 1, nullptr);
        } else {
            ::ExtTextOutW(dc_, x, y, 0, nullptr, WideRun(piece.text), UINT(piece.text.size()), nullptr);
        }
        x += PiecePixels(piece);
    }
}

size_t GdiTextMeasure::Fit(std::u16string_view run, double width) const {
    if (run.empty()) return 0;
    // The small addition keeps a quotient such as 6.9999999999 from losing a whole pixel to the
    // floor: it counts as 7.
    const double pixels = std::floor(width / unit_ + 1e-9);
    if (pixels < 0) return 0;
    INT fit = 0;
    SIZE size{};
    const int limit = pixels > INT_MAX ? INT_MAX : int(pixels);
    if (!HasWide(run)) {
        if (!::GetTextExtentExPointW(dc_, WideRun(run), Length(run), limit, &fit, nullptr, &size)) return 0;
        return size_t(std::clamp<INT>(fit, 0, Length(run)));
    }
    // Piece by piece, each wide character whole or not at all.
    size_t done = 0;
    int used = 0;
    for (const TextPiece& piece : SplitWide(run)) {
        if (!piece.wide) {
            if (!::GetTextExtentExPointW(dc_, WideRun(piece.text), Length(piece.text), limit - used, &fit, nullptr,
                                         &size))
                return done;
            // The text ends inside this piece: the units of earlier pieces plus those that fitted
            // here.
            if (size_t(fit) < piece.text.size()) return done + size_t(std::max<INT>(fit, 0));
        }
        const int w = PiecePixels(piece);
        // With a limit of 50, text of 20 and an emoji of 16 leave 14 for the next piece.
        if (used + w > limit) return done;
        used += w;
        done += piece.text.size();
    }
    return done;
}

FontTextMeasure::FontTextMeasure(HFONT font) : dc_(::CreateCompatibleDC(nullptr)) {
    // On failure the measure stays empty and Measure() returns nullptr.
    if (!dc_ || !font) return;
    previous_ = ::SelectObject(dc_.get(), font);
    measure_.emplace(dc_.get(), TwipsPerPixel());
}

FontTextMeasure::~FontTextMeasure() {
    measure_.reset();
    // The font is deselected before the context is deleted, so its owner can delete it afterwards.
    if (dc_ && previous_) ::SelectObject(dc_.get(), previous_);
}

}  // namespace nubelo::win32
