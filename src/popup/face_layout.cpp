#include "popup/face_layout.h"

#include <algorithm>
#include <numeric>

#include "popup/layout.h"

namespace nubelo {
namespace {

constexpr double kHeaderTop = 30;
constexpr double kHeaderMinHeight = kHeaderHeight;  // one line, or two when they need more
constexpr double kHeaderToBody = 90;                // from the header's strip to the body's
// The header ends 75 twips short of the close image, with or without the
// icon column.
constexpr double kHeaderEndFromRight = kExitFromRight + 75;
constexpr double kBodyAboveBottom = 135;  // from the panel's lower edge, with no row
constexpr double kCaptionRoom = 30;       // above and below a caption's line in its button

double RowWidth(const std::vector<double>& widths) {
    if (widths.empty()) return 0;
    return std::accumulate(widths.begin(), widths.end(), 0.0) + kButtonGap * double(widths.size() - 1);
}

// The widest buttons narrowed to one width, so that the row takes room.
void NarrowTo(std::vector<double>& widths, double room) {
    if (widths.empty() || RowWidth(widths) <= room) return;
    const double forButtons = std::max(0.0, room - kButtonGap * double(widths.size() - 1));
    std::vector<double> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    // The cap where the sum of min(width, cap) is what there is room for.
    double below = 0, cap = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const double rest = double(sorted.size() - i);
        cap = (forButtons - below) / rest;
        if (cap <= sorted[i]) break;
        below += sorted[i];
    }
    for (double& w : widths) w = std::min(w, std::max(0.0, cap));
}

}  // namespace

FaceLayout LayoutFace(const FaceRequest& request, const FaceFonts& fonts) {
    FaceLayout face;
    const size_t count = std::min(request.captions.size(), kButtonCount);

    // The width: the row's buttons as wide as their captions, the window
    // wider for a row that would not fit, up to the work area.
    std::vector<double> widths;
    for (size_t i = 0; i < count; ++i) {
        const double caption = fonts.body ? fonts.body->Width(request.captions[i]) : 0;
        widths.push_back(std::clamp(caption + 2 * kCaptionPadding, kButtonMinWidth, kButtonMaxWidth));
    }
    double width = request.width;
    const auto inner = [](double w) { return w - kPanelShrink - 2 * kButtonsFromRight; };
    if (RowWidth(widths) > inner(width)) {
        const double wanted = width + RowWidth(widths) - inner(width);
        width = request.workWidth > 0 ? std::min(wanted, std::max(width, request.workWidth)) : wanted;
    }
    NarrowTo(widths, inner(width));
    const double pw = width - kPanelShrink;

    // The texts' widths follow the window's, as in the plain layout.
    const double textLeft = request.noIconColumn ? kTextLeftNoIcon : kTextLeftWithIcon;
    const double headerWidth = pw - kHeaderEndFromRight - textLeft;
    const double bodyWidth = pw - (request.noIconColumn ? kBodyShrinkNoIcon : kBodyShrinkWithIcon);
    const double headerLine = fonts.header ? fonts.header->LineHeight() : kHeaderMinHeight;
    const double bodyLine = fonts.body ? fonts.body->LineHeight() : 0;
    const size_t headerLines =
        fonts.header ? std::max<size_t>(1, LinesNeeded(request.header, headerWidth, kHeaderMaxLines, *fonts.header)) : 1;
    const size_t bodyLines = fonts.body ? LinesNeeded(request.body, bodyWidth, kBodyMaxLines, *fonts.body) : 0;
    const double headerHeight = std::max(kHeaderMinHeight, double(headerLines) * headerLine);
    const double bodyTop = kHeaderTop + headerHeight + kHeaderToBody;
    const double rowHeight = count ? std::max(kButtonHeight, bodyLine + 2 * kCaptionRoom) : 0;

    // The bands from the panel's lower edge up, for a panel of height ph.
    struct Bands {
        double rowTop, barTop, bodyEnd;
    };
    const auto bands = [&](double ph) {
        Bands b{};
        b.rowTop = ph - kButtonsAboveBottom - rowHeight;
        const double areaEnd = count ? b.rowTop - kBarGap : ph - kBodyAboveBottom;
        b.barTop = areaEnd - kBarHeight;
        b.bodyEnd = request.progress ? b.barTop - kBarGap : areaEnd;
        return b;
    };

    // The height: grown by what the body's lines lack, up to a quarter of
    // the work area (or the height asked, when that is more).
    double height = request.height;
    const double lacking = double(bodyLines) * bodyLine - (bands(height - kPanelShrink).bodyEnd - bodyTop);
    if (lacking > 0) {
        const double wanted = height + lacking;
        height = request.workHeight > 0 ? std::min(wanted, std::max(height, request.workHeight / 4)) : wanted;
    }
    const Bands b = bands(height - kPanelShrink);

    face.width = width;
    face.height = height;
    face.header = {textLeft, kHeaderTop, std::max(0.0, headerWidth), headerHeight};
    face.body = {textLeft, bodyTop, std::max(0.0, bodyWidth), std::max(0.0, b.bodyEnd - bodyTop)};
    const double rowRight = pw - kButtonsFromRight;
    if (request.progress) face.progress = {textLeft, b.barTop, std::max(0.0, rowRight - textLeft), kBarHeight};
    double right = rowRight;
    for (size_t i = count; i-- > 0;) {
        face.buttons[i] = {right - widths[i], b.rowTop, widths[i], rowHeight};
        right -= widths[i] + kButtonGap;
    }
    face.headerLines = headerLines;
    face.bodyLines = bodyLine > 0 ? std::min(bodyLines, size_t(face.body.height / bodyLine)) : 0;
    return face;
}

}  // namespace nubelo
