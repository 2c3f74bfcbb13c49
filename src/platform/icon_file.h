// Reading an icon file (.ico) defensively: the directory and each image's
// header are checked against the bytes actually present before any of them
// is handed to the system, so a file that is no icon, is truncated or claims
// absurd sizes is refused instead of read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace nubelo {

// One image of an icon file: where its bytes lie in the file, and its size.
struct IconImage {
    size_t offset = 0;
    size_t size = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool png = false;
};

namespace icon_file_detail {

// Larger images than this are refused: an .ico image is at most 256 pixels
// wide, and the limit keeps a hostile header from costing memory.
constexpr int kMaxSide = 1024;

inline uint32_t Le16(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}
inline uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}
inline uint32_t Be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

inline bool IsPng(std::span<const uint8_t> image) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (image.size() < 8) return false;
    for (size_t i = 0; i < 8; ++i)
        if (image[i] != kSignature[i]) return false;
    return true;
}

// A PNG image: the signature, then the IHDR chunk with width and height.
inline std::optional<IconImage> ReadPng(std::span<const uint8_t> image) {
    if (image.size() < 33) return std::nullopt;
    if (image[12] != 'I' || image[13] != 'H' || image[14] != 'D' || image[15] != 'R') return std::nullopt;
    const uint32_t w = Be32(image, 16), h = Be32(image, 20);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    IconImage result;
    result.width = int(w);
    result.height = int(h);
    result.bitCount = 32;
    result.png = true;
    return result;
}

inline uint64_t RowBytes(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// A device-independent bitmap: the header, the colour table, the colour
// rows and the transparency mask rows, all of which must be present.
inline std::optional<IconImage> ReadDib(std::span<const uint8_t> image) {
    if (image.size() < 40) return std::nullopt;
    const uint32_t headerSize = Le32(image, 0);
    const int32_t width = int32_t(Le32(image, 4));
    const int32_t doubleHeight = int32_t(Le32(image, 8));
    const uint32_t planes = Le16(image, 12), bits = Le16(image, 14);
    const uint32_t compression = Le32(image, 16);
    const uint32_t coloursUsed = Le32(image, 32);
    if (headerSize < 40 || headerSize > image.size() || planes != 1) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return std::nullopt;
    if (width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxSide)
        return std::nullopt;
    const uint64_t height = uint64_t(doubleHeight) / 2;
    uint64_t palette = 0;
    if (bits <= 8) {
        if (coloursUsed > (1u << bits)) return std::nullopt;
        palette = uint64_t(coloursUsed ? coloursUsed : (1u << bits)) * 4;
    }
    if (compression == 3 && headerSize == 40) palette = 12;  // the three channel masks
    const uint64_t needed =
        headerSize + palette + RowBytes(width, bits) * height + RowBytes(width, 1) * height;
    if (needed > image.size()) return std::nullopt;
    IconImage result;
    result.width = width;
    result.height = int(height);
    result.bitCount = int(bits);
    return result;
}

}  // namespace icon_file_detail

// The image of an icon file nearest to desiredSide x desiredSide pixels (the
// deeper colour wins a tie, then the earlier entry); nullopt when the bytes
// are no icon file, are cut short, or none of its images is sound.
inline std::optional<IconImage> ChooseIconImage(std::span<const uint8_t> file, int desiredSide) {
    using namespace icon_file_detail;
    if (file.size() < 6 || Le16(file, 0) != 0 || Le16(file, 2) != 1) return std::nullopt;
    const uint32_t count = Le16(file, 4);
    if (count == 0 || 6 + uint64_t(count) * 16 > file.size()) return std::nullopt;

    std::optional<IconImage> best;
    long bestDistance = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        const uint64_t size = Le32(file, entry + 8), offset = Le32(file, entry + 12);
        // An image reaching past the end: the file is cut short, not an icon.
        if (offset + size > file.size()) return std::nullopt;
        if (size == 0 || offset < 6) continue;
        const std::span<const uint8_t> bytes = file.subspan(size_t(offset), size_t(size));
        std::optional<IconImage> image = IsPng(bytes) ? ReadPng(bytes) : ReadDib(bytes);
        if (!image) continue;
        image->offset = size_t(offset);
        image->size = size_t(size);
        const long distance = std::labs(long(image->width) - desiredSide) + std::labs(long(image->height) - desiredSide);
        if (!best || distance < bestDistance || (distance == bestDistance && image->bitCount > best->bitCount)) {
            best = image;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace nubelo
