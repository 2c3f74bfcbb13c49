/*
 * Recognises popups by window title alone and turns them into roster data, so popups of other
 * processes count as well. A listing hands each window to the collector, which keeps titles with
 * the prefix. The count makes its own walk and demands the whole stamp. Handles travel as decimal
 * text, which is parsed back strictly when an entry is read.
 */
#include "stacking/roster.h"

#include <algorithm>
#include <charconv>

#include "core/best_effort.h"
#include "stacking/window_walk.h"

namespace nubelo {

bool CarriesTag(std::u16string_view title) { return title.substr(0, kTagPrefix.size()) == kTagPrefix; }

bool IsIdentityTag(std::u16string_view title) {
    // '#' stands for one decimal digit; every other character is itself.
    constexpr std::u16string_view kStamp = u"####-##-## ##:##:##.#####";
    // 16 prefix characters plus 25 of stamp make 41. The length test below relies on this sum to
    // keep stamp[i] in range.
    static_assert(kTagPrefix.size() + kStamp.size() == kIdentityTagLength);
    if (title.size() != kIdentityTagLength || !CarriesTag(title)) return false;
    const std::u16string_view stamp = title.substr(kTagPrefix.size());
    for (size_t i = 0; i < kStamp.size(); ++i) {
        const bool digit = stamp[i] >= u'0' && stamp[i] <= u'9';
        // Only the shape is checked: a month of 99 passes, a blank in place of a digit does not.
        if (kStamp[i] == u'#' ? !digit : stamp[i] != kStamp[i]) return false;
    }
    return true;
}

std::u16string HandleText(WindowHandle h) {
    const std::string digits = std::to_string(h);
    return std::u16string(digits.begin(), digits.end());
}

void CollectTaggedWindow(ColumnLists& lists, Desktop& desktop, WindowHandle h, const std::u16string* knownClass) {
    std::u16string title;
    // A title that can't be read stays empty, so the window is passed over as untagged.
    BestEffort([&] { title = GetWindowTitle(desktop, h); });
    if (!CarriesTag(title)) return;

    WindowInfo record;
    BestEffort([&] { record.Title = title; });
    // Each field has its own guard, so one failed read costs that field and not the record.
    BestEffort([&] { record.ClassName = knownClass ? *knownClass : GetWindowClass(desktop, h); });
    BestEffort([&] { record.HandleText = HandleText(h); });
    BestEffort([&] { record.VisibleText = desktop.IsWindowVisible(h) ? u"1" : u"0"; });
    lists.Add(std::move(record));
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

std::u16string_view RosterTitle(std::u16string_view entry) { return entry.substr(0, entry.find(u'\0')); }

std::u16string_view RosterHandleText(std::u16string_view entry) {
    const size_t nul = entry.find(u'\0');
    // Without a separator the result is empty, which ParseHandleText refuses, so RosterHandle
    // gives nullopt.
    return nul == std::u16string_view::npos ? std::u16string_view() : entry.substr(nul + 1);
}

std::optional<WindowHandle> RosterHandle(std::u16string_view entry) {
    return ParseHandleText(RosterHandleText(entry));
}

std::optional<WindowHandle> ParseHandleText(std::u16string_view text) {
    // Eleven characters fit the longest 32-bit value, "-2147483648".
    if (text.empty() || text.size() > 11) return std::nullopt;
    std::string narrow;
    for (char16_t c : text) {
        // Checked before narrowing, because the cast would cut U+0131 down to '1'.
        if (c != u'-' && (c < u'0' || c > u'9')) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    WindowHandle h = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), h);
    // A minus inside the text, as in "1-2", stops the parse early and is caught by the end check.
    if (error != std::errc() || end != narrow.data() + narrow.size()) return std::nullopt;
    return h;
}

}  // namespace nubelo
