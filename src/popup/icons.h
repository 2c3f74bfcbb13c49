// The popup's icon: the stock picture that Icon picks, and for Icon 6 the
// custom icon from the installation folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "popup/thread_state.h"
#include "platform/desktop.h"

namespace nubelo {

// The image list's key for a request Icon value; nullptr for every value
// without a stock picture (0, negatives, 10 and above), whose popups keep the
// icon image's default picture.
const char* StockIconKey(int16_t icon);

// The Icon value whose popups look for a custom icon after showing "Mail".
inline constexpr int16_t kCustomIconValue = 6;

// Reads the installation folder from the registry; on success the thread's
// LastInstallationPath takes it. A failed read changes nothing.
std::optional<std::u16string> ReadInstallationPath(Desktop& desktop, ThreadState& state);

// The custom icon folder below an installation path. The stored path is
// expected to end in a backslash; nothing is inserted when it does not.
std::u16string CustomIconFolder(const std::u16string& installationPath);

// Whether a looked-up file name counts as an icon file: blanks trimmed at both
// ends, it ends in ".ICO" in any letter case.
bool HasIconEnding(const std::u16string& fileName);

// The file in the custom folder that should be loaded, or nullopt when the
// folder's first listed file is missing or no icon file. Only the first entry
// of the listing is considered.
std::optional<std::u16string> FindCustomIcon(Desktop& desktop, const std::u16string& folder);

// Picks the icon while the popup loads: the stock picture for Icon, then for
// Icon 6 the custom icon when one is found. Every failure leaves the picture
// that is already shown. Never fails outward.
void ApplyIcon(PopupWindow& window, Desktop& desktop, ThreadState& state);
// The same for an Icon value of the popup's own request; the installation
// path is still the thread's.
void ApplyIcon(PopupWindow& window, Desktop& desktop, ThreadState& state, int16_t icon);

}  // namespace nubelo
