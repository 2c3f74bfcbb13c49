#include "platform/win32/screen.h"

#include <windows.h>

#include <cmath>
#include <cstdint>

#include "core/nearest.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

int ScreenPixelsPerInch() {
    static const int pixelsPerInch = [] {
        ScreenDc screen;
        const int value = screen.get() ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
        return value > 0 ? value : 96;
    }();
    return pixelsPerInch;
}

double TwipsPerPixel() { return 1440.0 / ScreenPixelsPerInch(); }

int ScaledForScreen(int pixelsAt96) {
    // Halves to even, as the artwork's images for each scale are sized.
    return int(nearest(double(pixelsAt96) * ScreenPixelsPerInch() / 96.0));
}

int TwipsToPixels(double twips) {
    const double pixels = nearest(twips / TwipsPerPixel());
    // Lengths past the 32-bit range (a host asking for an absurd size) stop
    // at its edge instead of wrapping round.
    if (std::isnan(pixels)) return 0;
    if (pixels < -2147483648.0) return INT32_MIN;
    if (pixels > 2147483647.0) return INT32_MAX;
    return int(pixels);
}

double PixelsToTwips(int pixels) { return double(pixels) * TwipsPerPixel(); }

}  // namespace nubelo::win32
