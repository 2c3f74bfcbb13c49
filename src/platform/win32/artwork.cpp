#include "platform/win32/artwork.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/artwork_ids.h"
#include "platform/win32/icon_picture.h"
#include "platform/win32/screen.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::win32 {

PictureRef LoadArtwork(int id) {
    for (const ArtworkResource& art : kArtwork) {
        if (art.id != id) continue;
        unique_hicon icon(static_cast<HICON>(::LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                                          ScaledForScreen(art.width),
                                                          ScaledForScreen(art.height), LR_DEFAULTCOLOR)));
        return MakeIconPicture(std::move(icon));
    }
    return nullptr;
}

PictureRef LoadStockPicture(const std::string& key) {
    for (const ArtworkResource& art : kArtwork)
        if (art.key && key == art.key) return LoadArtwork(art.id);
    return nullptr;
}

}  // namespace nubelo::win32
