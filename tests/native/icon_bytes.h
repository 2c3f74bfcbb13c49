// Icon files built byte by byte, for the tests and the fuzz targets' starting
// inputs: whole bitmap and PNG images, and the file that holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nubelo::icon_bytes {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A whole bitmap image of an icon: header, palette, colour rows, mask rows.
inline Bytes DibImage(int width, int height, int bits) {
    Bytes b;
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height * 2));
    Put16(b, 1);
    Put16(b, uint32_t(bits));
    for (int i = 0; i < 6; ++i) Put32(b, 0);  // compression .. important colours
    const size_t palette = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
    const size_t colourRow = (size_t(width) * bits + 31) / 32 * 4, maskRow = (size_t(width) + 31) / 32 * 4;
    b.resize(b.size() + palette + (colourRow + maskRow) * height, 0x5A);
    return b;
}

inline Bytes PngImage(int width, int height) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {uint32_t(width), uint32_t(height)})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    b.resize(b.size() + 40, 0);
    return b;
}

// An icon file holding the images, in order.
inline Bytes IconFile(const std::vector<Bytes>& images, uint32_t type = 1) {
    Bytes file;
    Put16(file, 0);
    Put16(file, type);
    Put16(file, uint32_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (const Bytes& image : images) {
        for (int i = 0; i < 4; ++i) file.push_back(0);  // sizes, colours, reserved: not trusted
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, uint32_t(image.size()));
        Put32(file, offset);
        offset += uint32_t(image.size());
    }
    for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace nubelo::icon_bytes
