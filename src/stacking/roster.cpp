#include "stacking/roster.h"

#include <algorithm>
#include <charconv>

#include "core/best_effort.h"
#include "stacking/quick_sort.h"
#include "stacking/window_walk.h"

namespace nubelo {
namespace {

int32_t UpperBound(size_t size) { return static_cast<int32_t>(size) - 1; }

}  // namespace

bool CarriesTag(std::u16string_view title) { return title.substr(0, kTagPrefix.size()) == kTagPrefix; }

bool IsIdentityTag(std::u16string_view title) {
    // '#' stands for one decimal digit; every other character is itself.
    constexpr std::u16string_view kStamp = u"####-##-## ##:##:##.#####";
    static_assert(kTagPrefix.size() + kStamp.size() == kIdentityTagLength);
    if (title.size() != kIdentityTagLength || !CarriesTag(title)) return false;
    const std::u16string_view stamp = title.substr(kTagPrefix.size());
    for (size_t i = 0; i < kStamp.size(); ++i) {
        const bool digit = stamp[i] >= u'0' && stamp[i] <= u'9';
        if (kStamp[i] == u'#' ? !digit : stamp[i] != kStamp[i]) return false;
    }
    return true;
}

std::u16string HandleText(WindowHandle h) {
    const std::string digits = std::to_string(h);
    return std::u16string(digits.begin(), digits.end());
}

void CollectTaggedWindow(ThreadState& state, Desktop& desktop, WindowHandle h) {
    std::u16string title;
    BestEffort([&] { title = GetWindowTitle(desktop, h); });
    if (!CarriesTag(title)) return;

    state.EnumIndex += 1;
    const int32_t index = state.EnumIndex;
    BestEffort([&] { state.strWindow.resize(static_cast<size_t>(index) + 1); });
    if (index < 0 || static_cast<size_t>(index) >= state.strWindow.size()) return;

    WindowInfo& record = state.strWindow[static_cast<size_t>(index)];
    BestEffort([&] { record.Title = title; });
    BestEffort([&] { record.ClassName = GetWindowClass(desktop, h); });
    BestEffort([&] { record.HandleText = HandleText(h); });
    BestEffort([&] { record.VisibleText = desktop.IsWindowVisible(h) ? u"1" : u"0"; });
}

int32_t CountTaggedWindows(Desktop& desktop) {
    int32_t count = 0;
    desktop.EnumWindows([&](WindowHandle h) {
        BestEffort([&] {
            if (IsIdentityTag(GetWindowTitle(desktop, h))) ++count;
        });
        return true;
    });
    return count;
}

void BuildSortedRoster(ThreadState& state) {
    state.strArray.clear();
    // WindowCount is the bound as last refreshed; never read past the list.
    const int64_t last = std::min<int64_t>(state.WindowCount, UpperBound(state.strWindow.size()));
    for (int64_t i = 0; i <= last; ++i) {
        const WindowInfo& record = state.strWindow[static_cast<size_t>(i)];
        std::u16string entry = record.Title;
        entry += u'\0';
        entry += record.HandleText;
        state.strArray.push_back(std::move(entry));
    }
    QuickSortVariants(state.strArray, std::nullopt, false);
}

void RefreshUpperBound(ThreadState& state, std::string_view name) {
    if (name == "strWindow") {
        state.WindowCount = UpperBound(state.strWindow.size());
    } else if (name == "strArray") {
        state.RosterCount = UpperBound(state.strArray.size());
    }
}

std::u16string_view RosterTitle(std::u16string_view entry) { return entry.substr(0, entry.find(u'\0')); }

std::u16string_view RosterHandleText(std::u16string_view entry) {
    const size_t nul = entry.find(u'\0');
    return nul == std::u16string_view::npos ? std::u16string_view() : entry.substr(nul + 1);
}

std::optional<WindowHandle> RosterHandle(std::u16string_view entry) {
    return ParseHandleText(RosterHandleText(entry));
}

std::optional<WindowHandle> ParseHandleText(std::u16string_view text) {
    if (text.empty() || text.size() > 11) return std::nullopt;
    std::string narrow;
    for (char16_t c : text) {
        if (c != u'-' && (c < u'0' || c > u'9')) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    WindowHandle h = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), h);
    if (error != std::errc() || end != narrow.data() + narrow.size()) return std::nullopt;
    return h;
}

}  // namespace nubelo
