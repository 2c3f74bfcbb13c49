#include "stacking/window_walk.h"

#include <algorithm>
#include <climits>

namespace nubelo {
namespace {

// Empties the sink slot when the walk ends, however it ends.
class SinkSlot {
public:
    explicit SinkSlot(ColumnLists& lists) : lists_(lists) {}
    ~SinkSlot() { lists_.EndWalk(); }
    SinkSlot(const SinkSlot&) = delete;
    SinkSlot& operator=(const SinkSlot&) = delete;

private:
    ColumnLists& lists_;
};

constexpr int kClassBufferChars = 260;

}  // namespace

void EnumerateWindows(ColumnLists& lists, Desktop& desktop,
                      const std::shared_ptr<IEnumWindowsSink>& sink) {
    if (!lists.BeginWalk(sink)) return;  // a walk is already under way
    SinkSlot slot(lists);
    bool stopped = false;
    try {
        // Read once per walk, as the platform's application value would be;
        // the callback finds its sink through the slot, not through it.
        [[maybe_unused]] const int32_t identifier = sink->Identifier();
        desktop.EnumWindows([&lists, &stopped](WindowHandle h) {
            // Noted before the sink runs: the sink may walk no further.
            lists.NoteWalked(h);
            stopped = !EnumWindowsCallback(lists, h);
            return !stopped;
        });
        if (!stopped) lists.WalkedToTheEnd();
    } catch (...) {
        // The walk has no result; what the sink collected stays with it.
    }
}

bool EnumWindowsCallback(ColumnLists& lists, WindowHandle h) {
    // Hold our own reference: the sink must outlive its call.
    const std::shared_ptr<IEnumWindowsSink> sink = lists.CurrentSink();
    if (!sink) return false;
    int16_t bStop = 0;
    try {
        sink->EnumWindow(h, bStop);
    } catch (...) {
        // Never unwind through the platform's walk; a failing sink is fed no
        // more windows.
        return false;
    }
    return bStop == 0;
}

std::u16string GetWindowTitle(Desktop& desktop, WindowHandle hWnd) {
    const int n = desktop.GetWindowTextLengthA(hWnd);
    if (n <= 0 || n == INT_MAX) return {};
    std::string buffer(static_cast<size_t>(n) + 1, '\0');
    const int c = desktop.GetWindowTextA(hWnd, buffer.data(), n + 1);
    // A title that changed since the length query: the copy's count rules,
    // never more than the buffer held.
    buffer.resize(static_cast<size_t>(std::clamp(c, 0, n)));
    return buffer.empty() ? std::u16string() : desktop.AnsiToUtf16(buffer);
}

std::u16string GetWindowClass(Desktop& desktop, WindowHandle hWnd) {
    std::string buffer(kClassBufferChars, '\0');
    const int c = desktop.GetClassNameA(hWnd, buffer.data(), kClassBufferChars);
    if (c <= 0) return {};
    buffer.resize(static_cast<size_t>(std::min(c, kClassBufferChars - 1)));
    return desktop.AnsiToUtf16(buffer);
}

}  // namespace nubelo
