// Fonts for the characters that the face font lacks. A fitted label whose
// text has characters the face cannot draw (CJK, Hebrew in some faces,
// symbols) is drawn in the first font of a list that has them all: the
// Windows fonts first, then fonts that Linux systems ship (Wine sees them).
// A label drawn in one font is measured in it too, so its lines still fit.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

class FallbackFonts {
public:
    // Fonts of the face's height and weight.
    FallbackFonts(int height, bool bold);

    // face when it draws every character of text (as far as the first
    // kMaxLineUnits units tell); otherwise the first font of the list that
    // does, or the one that draws the most.
    HFONT For(HFONT face, std::u16string_view text);

private:
    struct Candidate {
        const wchar_t* name = nullptr;
        unique_hfont font;
        bool tried = false;  // made, and its face looked up
        bool present = false;
    };
    // How many of the text's characters the font lacks.
    size_t Missing(HFONT font, std::u16string_view text);
    bool Present(Candidate& candidate);
    HDC Dc();

    int height_;
    bool bold_;
    unique_hdc dc_;
    std::vector<Candidate> candidates_;
    // The last answer, for the same font and text.
    HFONT lastFace_ = nullptr;
    std::u16string lastText_;
    HFONT lastFont_ = nullptr;
};

}  // namespace nubelo::win32
