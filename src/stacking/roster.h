// The roster: which popups exist right now, in any thread or process, and in
// which order they came. It rests on one convention shared by every popup of
// every process: a popup's window title starts with the tag prefix, followed
// by its fixed-width creation time stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "stacking/column_lists.h"

namespace nubelo {

// The identity tag prefix, 16 characters, the last one a blank.
inline constexpr std::u16string_view kTagPrefix = u"Quorvanta Popup ";

// Length of a whole tag: the prefix, "yyyy-MM-dd hh:nn:ss", "." and five
// digits.
inline constexpr size_t kIdentityTagLength = 41;

// True when the title's first 16 characters are exactly the prefix (letter
// case counts; a shorter title never matches). Listing, placement and
// re-stacking take every such title, as every build of the column does.
bool CarriesTag(std::u16string_view title);

// True when the title is a whole identity tag: the prefix, then the date,
// time and fraction in exactly the tag's 41-character format. Another
// program's title that merely starts with the prefix is none.
bool IsIdentityTag(std::u16string_view title);

// The handle as decimal text: digits, a leading minus for a negative value.
std::u16string HandleText(WindowHandle h);

// The sink's work for one window of a listing: a tagged window becomes the
// next record of the lists' strWindow. Never fails outward. knownClass: the
// window's class name as an earlier listing read it (a window's class never
// changes while its handle names it), read afresh when null.
void CollectTaggedWindow(ColumnLists& lists, Desktop& desktop, WindowHandle h,
                         const std::u16string* knownClass = nullptr);

// How many windows of every process carry a whole identity tag right now: the popups
// standing in the column. A walk of its own, outside the thread's listing.
int32_t CountTaggedWindows(Desktop& desktop);
// A handle written by HandleText; nullopt for any other text.
std::optional<WindowHandle> ParseHandleText(std::u16string_view text);

// The two halves of a roster entry.
std::u16string_view RosterTitle(std::u16string_view entry);
std::u16string_view RosterHandleText(std::u16string_view entry);
std::optional<WindowHandle> RosterHandle(std::u16string_view entry);

}  // namespace nubelo
