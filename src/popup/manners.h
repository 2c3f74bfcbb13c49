// A notification's manners: held back while the user is busy, a sound once
// it has slid in, and the system's colours where the host or the user asks
// for them. Display's popups have none of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/desktop.h"

namespace nubelo {

enum class Priority { Normal = 0, High = 1 };
enum class Theme { Classic = 0, System = 1 };

// What a notification adds to its popup; Display's popups have none.
struct PopupManners {
    Theme theme = Theme::Classic;
    std::optional<SoundRequest> sound;  // played once the popup has slid in
};

// The settings' values; any value but the known ones acts as the default.
Priority PriorityFrom(int32_t value);
Theme ThemeFrom(int32_t value);

// While the shell answers one of these, a normal notification waits, as one
// waiting for room does: a full-screen application, Direct3D full screen, a
// presentation, quiet time.
bool HoldsBack(UserNotificationState state);
// The one rule of availability: whether a notification of this priority may
// show now. userState() gives what the shell says of the user; it is asked
// only where the answer depends on it (a high one never waits for the user).
template <class AskUser>
bool ShowsNow(Priority priority, AskUser&& userState) {
    return priority == Priority::High || !HoldsBack(userState());
}
inline bool ShowsNow(Priority priority, UserNotificationState state) {
    return ShowsNow(priority, [state] { return state; });
}
// A sound plays only while the shell accepts notifications outright.
bool SoundAllowed(UserNotificationState state);

// How often a held-back notification asks the shell again: at least every
// 2 s, at most twice a second.
inline constexpr uint64_t kBusyPollPeriodMs = 1000;

// What the Sound setting asks for: nothing for "" or for what can name no
// sound (longer than the longest path, or with a NUL inside); a file for
// what looks like a path (a folder separator, a drive's colon or the ".wav"
// ending); a system sound alias otherwise.
std::optional<SoundRequest> SoundFor(std::u16string_view setting);

// The colours a popup draws with.
struct ThemeColours {
    uint32_t panel = 0;   // the panel's fill
    uint32_t header = 0;
    uint32_t body = 0;
    uint32_t frame = 0;   // the frame's line
    bool operator==(const ThemeColours&) const = default;
};
// The theme that shows: "system" while high contrast is on, whatever the
// setting.
Theme ShownTheme(Theme setting, const SystemColours& system);
// "system": the system's window colour for the panel, its window-text colour
// for the texts and its highlight colour for the frame. "classic": the
// colours a Display popup has.
ThemeColours ThemeColoursFor(Theme theme, const SystemColours& system);
// Draws the window in colours (panel, frame, header and body).
void ApplyThemeColours(PopupWindow& window, const ThemeColours& colours);

}  // namespace nubelo
