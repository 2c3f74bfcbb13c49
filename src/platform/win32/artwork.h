// The popup's artwork, from this module's icon resources (artwork_ids.h).
#pragma once

#include <string>

#include "platform/desktop.h"

namespace nubelo::win32 {

// The picture of resource id at the screen's scale: the design size times
// dpi / 96, so that the icon group's image for that scale is taken as it is.
// nullptr when the module holds no such resource.
PictureRef LoadArtwork(int id);

// A stock picture of the image list by its key ("Critical" ... "Chat");
// nullptr for any other key.
PictureRef LoadStockPicture(const std::string& key);

}  // namespace nubelo::win32
