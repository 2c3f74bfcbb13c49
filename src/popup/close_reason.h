// The close reasons a popup reports through its thread's ClosedBy, and the
// rules that write them. One ClosedBy serves all popups of a thread: the last
// write wins.
#pragma once

#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace nubelo {

inline constexpr std::u16string_view kOkClick = u"OKCLICK";
inline constexpr std::u16string_view kAutoClose = u"AUTOCLOSE";
inline constexpr std::u16string_view kExit = u"EXIT";
inline constexpr std::u16string_view kClick = u"CLICK";

// A notification's own results besides those: closed from outside (a newer
// popup making room, another program's WM_CLOSE, the system), or by its host.
inline constexpr std::u16string_view kEvicted = u"EVICTED";
inline constexpr std::u16string_view kClosedByHost = u"CLOSED";
// A notification with the same tag took its place.
inline constexpr std::u16string_view kReplaced = u"REPLACED";
// "BUTTON1" to "BUTTON3"; index counts from 1.
std::u16string ButtonResult(int index);

// What a new popup presets: "" for a timed popup, whose close then fills in
// the reason, and "OKCLICK" for an untimed one.
std::u16string CreationPreset(bool timed);

// What a click on a control of the popup does.
struct ClickRule {
    bool closes = false;
    std::u16string_view reason;  // written before the close; only when closes
};
// OK: "OKCLICK"; the close image: "EXIT"; the surface (background, frame,
// panel, icon, header, body): "CLICK" while the request is timed, nothing
// while it is untimed.
ClickRule RuleForClick(Control control, bool timed);

// The close handler's rule: an empty reason becomes "AUTOCLOSE", any other
// stays as it is.
void FillReasonAtClose(std::u16string& closedBy);

}  // namespace nubelo
