// The column's arithmetic as this build's compiler and flags made it: the
// conversions between twips and pixels, the work area, the rounding to whole
// pixels, the layout, the alpha table and the tag's fraction, for a table of
// inputs in every rounding mode a host may set. Prints the figures, exactly
// (the bits of each value), so that the builds of both bitnesses can be
// compared line by line, then one line a check and "ROUNDING CASES PASSED".
// Exits 1 when a check fails.
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "popup/identity_tag.h"
#include "popup/layout.h"
#include "popup/transparency.h"
#include "stacking/geometry.h"

namespace nubelo {
namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s - %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++g_failures;
}

std::string Bits(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(v));
    return text;
}

std::string Bits(double v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    return text;
}

std::string Rect(const TwipsRect& r) {
    return Bits(r.left) + ' ' + Bits(r.top) + ' ' + Bits(r.width) + ' ' + Bits(r.height);
}

// The figures of every case, one line each, computed in the current mode.
std::vector<std::string> Figures() {
    std::vector<std::string> lines;
    for (int tenths = -40; tenths <= 40; ++tenths) {
        const double v = tenths / 4.0 + (tenths % 3 ? tenths / 1024.0 : 0.0);  // exact inputs
        lines.push_back("nearest " + Bits(v) + ' ' + std::to_string(Nearest32(v)));
    }
    const float factors[] = {15.0f, 12.0f, 10.0f, 1440.0f / 110, 1440.0f / 144, 1440.0f / 168, 1440.0f / 192};
    for (const float f : factors) {
        for (int px = 0; px <= 3000; px += 29) {
            lines.push_back("to-twips " + Bits(f) + ' ' + std::to_string(px) + ' ' + Bits(PixelsToTwips(px, f)));
            const double twips = px * 7.5 + 0.5;
            lines.push_back("to-pixels " + Bits(f) + ' ' + Bits(twips) + ' ' + Bits(TwipsToPixels(twips, f)) + ' ' +
                            std::to_string(Nearest32(TwipsToPixels(twips, f))));
        }
        const PixelRect areas[] = {{0, 0, 1920, 1040}, {0, 40, 1920, 1080}, {62, 0, 1920, 1080}, {1, 3, 1001, 503},
                                   {-1280, 17, 0, 1007}};
        for (const PixelRect& a : areas) {
            const TwipsArea t = WorkAreaInTwips(a, f);
            lines.push_back("work-area " + Bits(f) + ' ' + std::to_string(t.left) + ' ' + std::to_string(t.top) + ' ' +
                            std::to_string(t.width) + ' ' + std::to_string(t.height));
        }
    }
    const double sizes[][2] = {{5160, 1230}, {6000, 2000}, {1235, 5165}, {4800, 900}, {7777.5, 3333.25}, {300, 200}};
    for (const auto& s : sizes) {
        for (const bool noIcon : {false, true}) {
            const PopupGeometry g = ComputeLayout(s[0], s[1], DesignGeometry(), noIcon);
            lines.push_back("layout " + Bits(s[0]) + ' ' + Bits(s[1]) + ' ' + std::to_string(noIcon) + ' ' +
                            Rect(g.border) + ' ' + Rect(g.panel) + ' ' + Rect(g.header) + ' ' + Rect(g.body) + ' ' +
                            Rect(g.exit) + ' ' + Rect(g.ok));
        }
    }
    for (int level = -5; level <= 105; ++level) {
        const auto alpha = AlphaForLevel(static_cast<int16_t>(level));
        lines.push_back("alpha " + std::to_string(level) + ' ' + (alpha ? std::to_string(*alpha) : "-"));
    }
    for (int step = 0; step < 200; ++step) {
        const double seconds = step * 434.0 + step / 1024.0;
        const int whole = static_cast<int>(seconds);
        const LocalTime now{2031, 11, 5, whole / 3600, whole / 60 % 60, whole % 60, seconds};
        const std::u16string tag = IdentityTag(now);
        lines.push_back("tag " + Bits(seconds) + ' ' + std::string(tag.begin() + 16, tag.end()));
    }
    return lines;
}

// The figures that the column takes whole from a conversion: the rounding to
// whole pixels, the work area, the layout and the alpha. (The single-precision
// conversions themselves round as the mode says.)
bool ModeIndependent(const std::string& line) {
    for (const char* kind : {"nearest ", "work-area ", "layout ", "alpha "})
        if (line.starts_with(kind)) return true;
    return false;
}

int Run() {
    const int saved = std::fegetround();
    const std::vector<std::string> nearest = Figures();
    for (const std::string& line : nearest) std::printf("%s\n", line.c_str());
    const struct {
        int mode;
        const char* name;
    } modes[] = {{FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};
    for (const auto& m : modes) {
        std::fesetround(m.mode);
        const std::vector<std::string> figures = Figures();
        std::fesetround(saved);
        bool same = figures.size() == nearest.size();
        for (size_t i = 0; same && i < figures.size(); ++i)
            same = !ModeIndependent(nearest[i]) || figures[i] == nearest[i];
        Check(same, (std::string("the whole figures rounding ") + m.name + " are those rounding to nearest").c_str());
    }
    // Known figures, as the column's tests give them.
    Check(Nearest32(2.5) == 2 && Nearest32(-2.5) == -2 && Nearest32(3.5) == 4, "halves go to even");
    Check(WorkAreaInTwips({1, 3, 1001, 503}, 1440.0f / 110) == TwipsArea{13, 39, 13091, 6545},
          "a factor that is no integer converts each edge on its own");
    Check(TwipsToPixels(1, 3) == 1.0f / 3.0f, "the quotient is a single-precision value");
    Check(IdentityTag({2031, 11, 5, 13, 5, 9, 47109.123}) == u"Quorvanta Popup 2031-11-05 13:05:09.12109",
          "the tag's fraction is that of a single-precision reading");
    Check(IdentityTag({2031, 11, 5, 0, 0, 59, 59.999996}).substr(36) == u"99999",
          "the tag's fraction never carries into the next second");
    if (g_failures) return 1;
    std::printf("ROUNDING CASES PASSED\n");
    return 0;
}

}  // namespace
}  // namespace nubelo

int main() { return nubelo::Run(); }
