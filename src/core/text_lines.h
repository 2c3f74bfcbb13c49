// Text broken into lines that fit a width: at word boundaries, a word longer
// than a line between characters (never inside a character written with
// several code units, nor between a letter and its marks), explicit line
// ends kept, and the last line that shows ending with "…" when text is left
// over. Whoever draws the text measures it; the rule is the same for every
// measure, so the layout and the painting agree on the lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nubelo {

inline constexpr char16_t kEllipsis = u'\u2026';
// A line never holds more code units than this, however narrow they draw
// (a text made only of combining marks has no width at all).
inline constexpr size_t kMaxLineUnits = 4096;

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The advance width of the run, in the caller's unit.
    virtual double Width(std::u16string_view run) const = 0;
    // How many leading code units of run fit within width: 0 when not even
    // the first does, run.size() when all of it does.
    virtual size_t Fit(std::u16string_view run, double width) const = 0;
    // The height of one line, in the same unit.
    virtual double LineHeight() const = 0;
};

struct TextLine {
    size_t begin = 0, end = 0;  // code units of the text, end excluded
    bool ellipsis = false;      // drawn with "…" after it: text is left over
    bool operator==(const TextLine&) const = default;
};

struct BrokenText {
    std::vector<TextLine> lines;
    bool cut = false;  // some text did not get a line
};

// Whether c continues the character before it: the second half of a
// surrogate pair, a combining mark, a joiner or a variation selector.
bool ContinuesCharacter(char16_t c);

// Whether the text reads from right to left: its first strongly directed
// character (looked for in its first kMaxLineUnits units) is Hebrew, Arabic
// or of another right-to-left script.
bool StartsRightToLeft(std::u16string_view text);

// Breaks text into at most maxLines lines of at most width each. When text
// is left over, the last line is shortened to leave room for "…" and marked.
BrokenText BreakLines(std::u16string_view text, double width, size_t maxLines, const TextMeasure& measure);

// How many lines the text needs at width, counting no further than maxLines
// (0 for an empty text).
size_t LinesNeeded(std::u16string_view text, double width, size_t maxLines, const TextMeasure& measure);

// One line as it is drawn: its code units, then "…" when it is marked.
std::u16string LineText(std::u16string_view text, const TextLine& line);

}  // namespace nubelo
