// The screen's resolution, as every length conversion of this module uses it.
#pragma once

namespace nubelo::win32 {

// The screen's horizontal pixels per inch (LOGPIXELSX), 96 when unknown. Read
// once per process: the module never changes the host's DPI awareness, and a
// process's screen resolution does not change while it runs.
int ScreenPixelsPerInch();

// 1440 / ScreenPixelsPerInch(): 15 at 96 pixels per inch.
double TwipsPerPixel();

// A pixel length designed for 96 pixels per inch, at the screen's resolution.
int ScaledForScreen(int pixelsAt96);

// Twips to whole pixels and back, snapping to the nearest pixel with the
// component's nearest() (halves to even, whatever the host's rounding mode).
int TwipsToPixels(double twips);
double PixelsToTwips(int pixels);

}  // namespace nubelo::win32
