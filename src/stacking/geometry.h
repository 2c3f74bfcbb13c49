// Screen geometry: twips and pixels, the work area, a window's normal
// rectangle. A popup handles its own geometry in twips; other windows are read
// and moved in pixels.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace nubelo {

// The integer nearest to v, an exact half going to the even neighbour (1.5
// gives 2, 2.5 gives 2). Throws std::range_error for NaN or beyond 32 bits
// (in the DLL, its lean runtime failure with the same message).
int32_t Nearest32(double v);

// The screen's horizontal twips-per-pixel factor in single precision. It
// converts every length, vertical ones included, so that every process turns
// the same heights into the same slots.
float TwipsPerPixel(Desktop& desktop);
float TwipsToPixels(double twips, float twipsPerPixel);
float PixelsToTwips(double pixels, float twipsPerPixel);

struct TwipsArea {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsArea&) const = default;
};

// Each edge converted on its own; width and height are differences of the
// converted edges.
TwipsArea WorkAreaInTwips(const PixelRect& area, float twipsPerPixel);

// A window's normal rectangle read the way the column reads it: all zeros for
// a window that has gone, so it takes no room.
inline int32_t PlacementTop(const PixelRect& r) { return r.top; }
int32_t PlacementHeight(const PixelRect& r);
int32_t PlacementWidth(const PixelRect& r);

}  // namespace nubelo
