/*
 * Turns an icon file into a picture that can be drawn. The file is read whole into memory, one
 * image is chosen from it, and the system makes an icon from that image's bytes. The picture then
 * owns the icon and takes its size from it. A failure at any step yields nullptr rather than a
 * picture without a size.
 */
#include "platform/win32/icon_picture.h"

#include <cstdint>
#include <vector>

#include "platform/icon_file.h"
#include "platform/win32/long_path.h"

namespace nubelo::win32 {
namespace {

// No icon file is anywhere near this size; a larger file is refused before
// it is read.
constexpr LONGLONG kMaxIconFileBytes = 4 * 1024 * 1024;

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes) {
    unique_file file(::CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // An empty file is refused too. The upper limit also keeps the DWORD cast below from cutting
    // the size.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxIconFileBytes)
        return false;
    bytes.resize(size_t(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // A file that ends before its measured size counts as failed, so no half-filled buffer is
        // parsed.
        if (!::ReadFile(file.get(), bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

}  // namespace

IconPicture::IconPicture(unique_hicon icon) : icon_(std::move(icon)) {
    ICONINFO info{};
    // The system hands out copies of both bitmaps, which the caller must delete. On failure the
    // size stays 0 by 0, which MakeIconPicture rejects.
    if (!::GetIconInfo(icon_.get(), &info)) return;
    unique_hbitmap mask(info.hbmMask), colour(info.hbmColor);
    BITMAP bm{};
    if (colour && ::GetObjectW(colour.get(), sizeof bm, &bm)) {
        width_ = bm.bmWidth;
        height_ = bm.bmHeight;
    } else if (mask && ::GetObjectW(mask.get(), sizeof bm, &bm)) {
        // A monochrome icon keeps its image and its mask in one bitmap.
        width_ = bm.bmWidth;
        // The two halves lie one above the other: a bitmap 32 wide and 64 high is a 32 by 32 icon.
        height_ = bm.bmHeight / 2;
    }
}

void IconPicture::Draw(HDC dc, int x, int y) const {
    if (icon_) ::DrawIconEx(dc, x, y, icon_.get(), width_, height_, 0, nullptr, DI_NORMAL);
}

PictureRef MakeIconPicture(unique_hicon icon) {
    if (!icon) return nullptr;
    auto picture = std::make_shared<IconPicture>(std::move(icon));
    if (picture->WidthPixels() <= 0 || picture->HeightPixels() <= 0) return nullptr;
    return picture;
}

PictureRef LoadIconFile(const std::wstring& path, int desiredSide) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    const std::optional<IconImage> image = ChooseIconImage(bytes, desiredSide);
    // The image's offset and size refer to bytes, which must stay alive until the icon has been
    // created.
    if (!image) return nullptr;
    // Width and height 0: the image's own size, not stretched.
    unique_hicon icon(::CreateIconFromResourceEx(bytes.data() + image->offset, DWORD(image->size), TRUE,
                                                 0x00030000, 0, 0, LR_DEFAULTCOLOR));
    return MakeIconPicture(std::move(icon));
}

}  // namespace nubelo::win32
