// The values that every floor passes about windows: a handle and a rectangle
// in pixels. The seam, the column and the popup all speak in them.
#pragma once

#include <cstdint>

namespace nubelo {

// Window handles travel as 32-bit signed integers throughout the component.
using WindowHandle = int32_t;

// A rectangle in pixels, as the platform fills a RECT.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

}  // namespace nubelo
