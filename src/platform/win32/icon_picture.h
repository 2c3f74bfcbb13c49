// A picture as this module draws it: an icon it owns, with its pixel size.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

class IconPicture final : public Picture {
public:
    // Takes ownership of icon; the size is read from the icon itself.
    explicit IconPicture(unique_hicon icon);

    int WidthPixels() const override { return width_; }
    int HeightPixels() const override { return height_; }
    HICON Icon() const { return icon_.get(); }

    // Draws the icon at its own size with its top-left corner at x, y.
    void Draw(HDC dc, int x, int y) const;

private:
    unique_hicon icon_;
    int width_ = 0;
    int height_ = 0;
};

// Wraps icon (nullptr stays nullptr).
PictureRef MakeIconPicture(unique_hicon icon);

// The icon in an .ico file, the image nearest to desiredSide pixels square;
// nullptr when the file cannot be read whole or holds no sound icon image.
PictureRef LoadIconFile(const std::wstring& path, int desiredSide);

}  // namespace nubelo::win32
