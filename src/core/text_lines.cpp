#include "core/text_lines.h"

#include <algorithm>

namespace nubelo {
namespace {

bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// The start of the character that holds position i (at most i), never
// further back than floor.
size_t CharacterStart(std::u16string_view text, size_t i, size_t floor) {
    while (i > floor && i < text.size() && ContinuesCharacter(text[i])) --i;
    return i;
}

// The end of the character that starts at i, within limit.
size_t CharacterEnd(std::u16string_view text, size_t i, size_t limit) {
    ++i;
    while (i < limit && ContinuesCharacter(text[i])) ++i;
    return i;
}

// One line from pos, at most width wide, ending before segmentEnd (a line end
// or the text's end); sets next to where the following line starts.
TextLine NextLine(std::u16string_view text, size_t pos, size_t segmentEnd, double width,
                  const TextMeasure& measure, size_t& next) {
    const size_t limit = std::min(segmentEnd, pos + kMaxLineUnits);
    const std::u16string_view run = text.substr(pos, limit - pos);
    const size_t fit = std::min(measure.Fit(run, width), run.size());
    if (fit == run.size() && limit == segmentEnd) {
        next = segmentEnd;
        return {pos, segmentEnd};
    }
    // The last space where the line may end: the first one that did not fit,
    // or one before it.
    for (size_t i = fit; i > 0; --i) {
        if (i < run.size() && IsSpace(run[i])) {
            size_t end = pos + i;
            while (end > pos && IsSpace(text[end - 1])) --end;
            if (end == pos) continue;
            next = pos + i;
            while (next < segmentEnd && IsSpace(text[next])) ++next;
            return {pos, end};
        }
    }
    // A word longer than the line: cut between characters, at least one.
    size_t end = CharacterStart(text, pos + fit, pos);
    if (end == pos) end = CharacterEnd(text, pos, limit);
    next = end;
    return {pos, end};
}

// Past the line end at pos ("\r\n", "\n" or "\r").
size_t SkipLineEnd(std::u16string_view text, size_t pos) {
    if (pos >= text.size()) return pos;
    if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') return pos + 2;
    return pos + 1;
}

bool AnythingLeft(std::u16string_view text, size_t pos) {
    for (; pos < text.size(); ++pos)
        if (!IsSpace(text[pos]) && !IsLineEnd(text[pos])) return true;
    return false;
}

// Shortens the line so that it and "…" fit within width.
void Ellipsize(std::u16string_view text, TextLine& line, double width, const TextMeasure& measure) {
    const char16_t ellipsis[] = {kEllipsis};
    const double room = width - measure.Width(std::u16string_view(ellipsis, 1));
    const std::u16string_view run = text.substr(line.begin, line.end - line.begin);
    size_t end = line.begin + (room > 0 ? std::min(measure.Fit(run, room), run.size()) : 0);
    end = CharacterStart(text, end, line.begin);
    while (end > line.begin && IsSpace(text[end - 1])) --end;
    line.end = end;
    line.ellipsis = true;
}

}  // namespace

bool ContinuesCharacter(char16_t c) {
    return (c >= 0xDC00 && c <= 0xDFFF)                         // low surrogate
           || (c >= 0x0300 && c <= 0x036F)                      // combining diacritical marks
           || (c >= 0x0483 && c <= 0x0489)                      // Cyrillic marks
           || (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 ||
           c == 0x05C5 || c == 0x05C7                           // Hebrew points
           || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
           (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || (c >= 0x06E7 && c <= 0x06E8) ||
           (c >= 0x06EA && c <= 0x06ED)                         // Arabic marks
           || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200C || c == 0x200D ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

namespace {

bool InRange(char16_t c, char16_t low, char16_t high) { return c >= low && c <= high; }

bool RightToLeft(char16_t c) {
    return InRange(c, 0x0590, 0x08FF)     // Hebrew, Arabic, Syriac, Thaana, N'Ko and their supplements
           || InRange(c, 0xFB1D, 0xFDFF)  // Hebrew and Arabic presentation forms
           || InRange(c, 0xFE70, 0xFEFF);
}

// Letters of the left-to-right scripts; digits, punctuation and symbols take
// no side.
bool LeftToRight(char16_t c) {
    return InRange(c, u'A', u'Z') || InRange(c, u'a', u'z') ||
           (InRange(c, 0x00C0, 0x024F) && c != 0x00D7 && c != 0x00F7) || InRange(c, 0x0370, 0x058F) ||
           InRange(c, 0x0900, 0x1FFF) || InRange(c, 0x3040, 0xD7AF) || InRange(c, 0xF900, 0xFAFF);
}

}  // namespace

bool StartsRightToLeft(std::u16string_view text) {
    const size_t end = std::min(text.size(), kMaxLineUnits);
    for (size_t i = 0; i < end; ++i) {
        if (RightToLeft(text[i])) return true;
        if (LeftToRight(text[i])) return false;
    }
    return false;
}

BrokenText BreakLines(std::u16string_view text, double width, size_t maxLines, const TextMeasure& measure) {
    BrokenText broken;
    size_t pos = 0;
    while (pos < text.size()) {
        if (broken.lines.size() >= maxLines) {
            broken.cut = AnythingLeft(text, pos);
            break;
        }
        size_t segmentEnd = pos;
        while (segmentEnd < text.size() && !IsLineEnd(text[segmentEnd])) ++segmentEnd;
        size_t next = pos;
        broken.lines.push_back(NextLine(text, pos, segmentEnd, width, measure, next));
        pos = next == segmentEnd ? SkipLineEnd(text, segmentEnd) : next;
    }
    if (broken.cut && !broken.lines.empty()) Ellipsize(text, broken.lines.back(), width, measure);
    return broken;
}

size_t LinesNeeded(std::u16string_view text, double width, size_t maxLines, const TextMeasure& measure) {
    const BrokenText broken = BreakLines(text, width, maxLines, measure);
    return broken.lines.size();
}

std::u16string LineText(std::u16string_view text, const TextLine& line) {
    std::u16string shown(text.substr(line.begin, line.end - line.begin));
    if (line.ellipsis) shown += kEllipsis;
    return shown;
}

}  // namespace nubelo
