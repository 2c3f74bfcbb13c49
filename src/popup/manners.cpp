/*
 * Turns a notification's settings into decisions on waiting, sound and colours. Nothing is stored
 * here: the user's state and the system's colours come in as arguments. ThemeColoursFor does not
 * look at high contrast itself, so ShownTheme has to run first; ApplyThemeColours then writes the
 * result to the window.
 */
#include "popup/manners.h"

#include "core/ascii_text.h"
#include "platform/popup_design.h"

namespace nubelo {
namespace {

// The longest path the system takes, in UTF-16 units.
constexpr size_t kLongestSoundName = 32767;

}  // namespace

Priority PriorityFrom(int32_t value) { return value == 1 ? Priority::High : Priority::Normal; }
Theme ThemeFrom(int32_t value) { return value == 1 ? Theme::System : Theme::Classic; }

// A state not listed falls to the default and holds nothing back.
bool HoldsBack(UserNotificationState state) {
    switch (state) {
    case UserNotificationState::Busy:
    case UserNotificationState::RunningDirect3DFullScreen:
    case UserNotificationState::PresentationMode:
    case UserNotificationState::QuietTime:
        return true;
    default:
        return false;
    }
}

// Stricter than HoldsBack: a state that neither function names lets the notification show, but
// silently.
bool SoundAllowed(UserNotificationState state) { return state == UserNotificationState::AcceptsNotifications; }

std::optional<SoundRequest> SoundFor(std::u16string_view setting) {
    if (setting.empty() || setting.size() > kLongestSoundName) return std::nullopt;
    if (setting.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    // One sign is enough: "ding.wav" is a file by its ending, "C:ding" by its colon, while "Ding"
    // becomes an alias.
    const bool path = setting.find_first_of(u"\\/:") != std::u16string_view::npos || EndsWithIgnoringAsciiCase(setting, u".wav");
    return SoundRequest{path ? SoundRequest::Kind::File : SoundRequest::Kind::Alias, std::u16string(setting)};
}

Theme ShownTheme(Theme setting, const SystemColours& system) {
    return system.highContrast ? Theme::System : setting;
}

ThemeColours ThemeColoursFor(Theme theme, const SystemColours& system) {
    if (theme == Theme::System) return {system.window, system.windowText, system.windowText, system.highlight};
    // Even here the panel and header follow the system's colours; only body and frame come from
    // the design table.
    return {system.window, system.buttonText, design::Of(Control::Body).colour, design::Of(Control::Border).colour};
}

void ApplyThemeColours(PopupWindow& window, const ThemeColours& colours) {
    window.SetFillColor(Control::Panel, colours.panel);
    window.SetFillColor(Control::Border, colours.frame);
    window.SetLabelColor(Control::Header, colours.header);
    window.SetLabelColor(Control::Body, colours.body);
}

}  // namespace nubelo
