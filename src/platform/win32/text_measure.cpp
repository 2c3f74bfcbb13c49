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

GdiTextMeasure::GdiTextMeasure(HDC dc, double unit) : dc_(dc), unit_(unit) {
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(dc_, &metrics)) lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
}

double GdiTextMeasure::Width(std::u16string_view run) const {
    SIZE size{};
    if (run.empty() || !::GetTextExtentPoint32W(dc_, WideRun(run), Length(run), &size)) return 0;
    return size.cx * unit_;
}

size_t GdiTextMeasure::Fit(std::u16string_view run, double width) const {
    if (run.empty()) return 0;
    const double pixels = std::floor(width / unit_ + 1e-9);
    if (pixels < 0) return 0;
    INT fit = 0;
    SIZE size{};
    const int limit = pixels > INT_MAX ? INT_MAX : int(pixels);
    if (!::GetTextExtentExPointW(dc_, WideRun(run), Length(run), limit, &fit, nullptr, &size)) return 0;
    return size_t(std::clamp<INT>(fit, 0, Length(run)));
}

FontTextMeasure::FontTextMeasure(HFONT font) : dc_(::CreateCompatibleDC(nullptr)) {
    if (!dc_ || !font) return;
    previous_ = ::SelectObject(dc_.get(), font);
    measure_.emplace(dc_.get(), TwipsPerPixel());
}

FontTextMeasure::~FontTextMeasure() {
    measure_.reset();
    if (dc_ && previous_) ::SelectObject(dc_.get(), previous_);
}

}  // namespace nubelo::win32
