#include "popup/icons.h"

#include <array>

#include "core/ascii_text.h"

namespace nubelo {
namespace {

// Index i holds the key of Icon value i + 1.
constexpr std::array<const char*, 9> kStockKeys = {
    "Critical", "Exclamation", "Information", "Question", "GuardBlock",
    "Mail",     "RSSFeeds",    "Close",       "Chat",
};

// The custom icons live at a fixed place below the installation folder.
constexpr char16_t kCustomIconSubfolder[] = u"Pivane\\Lumar\\Icon\\";

std::u16string TrimBlanks(const std::u16string& text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    const auto last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

const char* StockIconKey(int16_t icon) {
    if (icon < 1 || icon > static_cast<int16_t>(kStockKeys.size())) return nullptr;
    return kStockKeys[static_cast<size_t>(icon - 1)];
}

std::optional<std::u16string> ReadInstallationPath(Desktop& desktop, ThreadState& state) {
    std::optional<std::u16string> value = desktop.ReadInstallationPath();
    if (value) state.LastInstallationPath = *value;
    return value;
}

std::u16string CustomIconFolder(const std::u16string& installationPath) {
    return installationPath + kCustomIconSubfolder;
}

bool HasIconEnding(const std::u16string& fileName) {
    return EndsWithIgnoringAsciiCase(TrimBlanks(fileName), u".ico");
}

std::optional<std::u16string> FindCustomIcon(Desktop& desktop, const std::u16string& folder) {
    const std::u16string path = folder + desktop.FirstListedFile(folder);
    // The lookup confirms the file is there; an empty listing leaves the
    // folder itself, which names no file.
    if (!HasIconEnding(desktop.LookupFileName(path))) return std::nullopt;
    return path;
}

void ApplyIcon(PopupWindow& window, Desktop& desktop, ThreadState& state) {
    ApplyIcon(window, desktop, state, state.request.Icon);
}

void ApplyIcon(PopupWindow& window, Desktop& desktop, ThreadState& state, int16_t icon) {
    const char* key = StockIconKey(icon);
    if (key == nullptr) return;
    try {
        if (PictureRef stock = window.StockPicture(key)) window.SetPicture(Control::Icon, stock);
    } catch (...) {
    }
    if (icon != kCustomIconValue) return;

    // A failed read leaves the path of an earlier popup of this thread, or
    // none: the folder is then looked up relative to the current folder.
    try {
        ReadInstallationPath(desktop, state);
    } catch (...) {
    }
    try {
        const auto path = FindCustomIcon(desktop, CustomIconFolder(state.LastInstallationPath));
        if (!path) return;
        if (PictureRef custom = desktop.LoadPicture(*path)) window.SetPicture(Control::Icon, custom);
    } catch (...) {
    }
}

}  // namespace nubelo
