// A notification's face fitted to its content, as a pure function. From the
// top, each band in a strip of its own: the header (up to two lines), the
// body (up to ten), the progress bar, then the row of buttons, in which an
// untimed notification without buttons has its OK push button. The icon and
// the close image keep their places.
//
// A face whose content fits the window as asked keeps that size and the
// bands where the plain layout puts them. Otherwise the window grows: in
// height for the texts, to at most a quarter of the work area's height (a
// full column still fits), and in width for a row of buttons, to at most the
// work area's width; only past that is a caption cut.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/text_lines.h"
#include "platform/desktop.h"

namespace nubelo {

inline constexpr size_t kHeaderMaxLines = 2;
inline constexpr size_t kBodyMaxLines = 10;
// A button is as wide as its caption with this much room each side, within
// these limits (twips).
inline constexpr double kCaptionPadding = 120;
inline constexpr double kButtonMinWidth = 1140;
inline constexpr double kButtonMaxWidth = 3600;

// The measures of the fonts the face is drawn with, in twips.
struct FaceFonts {
    const TextMeasure* header = nullptr;
    const TextMeasure* body = nullptr;  // the body's, and the buttons' captions
};

struct FaceRequest {
    double width = 0, height = 0;          // the window as asked (the minimum or the host's size)
    double workWidth = 0, workHeight = 0;  // the work area; 0 when unknown
    bool noIconColumn = false;
    std::u16string_view header, body;
    std::vector<std::u16string_view> captions;  // the row's buttons, left to right
    bool progress = false;
};

struct FaceLayout {
    double width = 0, height = 0;  // the window
    // In panel twips, as the layout sets them.
    TwipsRect header, body, progress;
    std::array<TwipsRect, kButtonCount> buttons{};  // the first captions.size() are the row
    size_t headerLines = 0, bodyLines = 0;          // the lines each one shows
    bool operator==(const FaceLayout&) const = default;
};

FaceLayout LayoutFace(const FaceRequest& request, const FaceFonts& fonts);

}  // namespace nubelo
