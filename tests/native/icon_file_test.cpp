// Reading icon files: the image chosen for a size, and files that are no icon,
// are cut short or claim absurd sizes, refused without reading past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/icon_file.h"

namespace nubelo {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A whole bitmap image of an icon: header, palette, colour rows, mask rows.
Bytes DibImage(int width, int height, int bits) {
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

Bytes PngImage(int width, int height) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {uint32_t(width), uint32_t(height)})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    b.resize(b.size() + 40, 0);
    return b;
}

// An icon file holding the images, in order.
Bytes IconFile(const std::vector<Bytes>& images, uint32_t type = 1) {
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

struct ChoiceCase {
    const char* name;
    Bytes file;
    int desired;
    int width, height;  // 0: refused
};

std::vector<ChoiceCase> ChoiceCases() {
    const Bytes two = IconFile({DibImage(16, 16, 8), DibImage(48, 48, 32)});
    const Bytes whole = IconFile({DibImage(32, 32, 32)});
    Bytes truncated = whole;
    truncated.pop_back();
    Bytes lastImageCut = IconFile({DibImage(16, 16, 32), DibImage(48, 48, 32)});
    lastImageCut.resize(lastImageCut.size() - 100);
    Bytes offsetPastEnd = whole;
    offsetPastEnd[18] = 0xFF;  // the first entry's offset, high bytes
    offsetPastEnd[19] = 0x7F;
    Bytes countTooLarge = whole;
    countTooLarge[4] = 0xFF;  // 65535 entries: the directory alone would outgrow the file
    countTooLarge[5] = 0xFF;
    const std::string text = "Just some text, not an icon at all.";
    return {
        {"one image is taken at its own size", whole, 48, 32, 32},
        {"the nearest image to the size wanted: large", two, 48, 48, 48},
        {"the nearest image to the size wanted: small", two, 16, 16, 16},
        {"a PNG image reads its size from its header", IconFile({PngImage(256, 256)}), 48, 256, 256},
        {"a broken image is skipped for a whole one", IconFile({DibImage(48, 48, 32), DibImage(16, 16, 4)}), 48, 48, 48},
        {"a text file", Bytes(text.begin(), text.end()), 48, 0, 0},
        {"an empty file", Bytes{}, 48, 0, 0},
        {"a cursor file", IconFile({DibImage(32, 32, 32)}, 2), 48, 0, 0},
        {"the last byte cut off", truncated, 48, 0, 0},
        {"cut short inside its last image, though an earlier one is whole", lastImageCut, 16, 0, 0},
        {"an image offset past the end", offsetPastEnd, 48, 0, 0},
        {"more entries claimed than present", countTooLarge, 48, 0, 0},
        {"a header claiming a huge bitmap", IconFile({DibImage(4096, 4096, 1)}), 48, 0, 0},
        {"a PNG claiming a huge size", IconFile({PngImage(70000, 70000)}), 48, 0, 0},
        {"a bitmap of 3 bits per pixel", IconFile({DibImage(16, 16, 3)}), 48, 0, 0},
    };
}

TEST(IconFile, ChooseIconImage_TakesTheNearestWholeImageAndRefusesTheRest) {
    for (const ChoiceCase& c : ChoiceCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<IconImage> image = ChooseIconImage(c.file, c.desired);
        if (c.width == 0) {
            EXPECT_FALSE(image.has_value()) << "the file is refused";
            continue;
        }
        ASSERT_TRUE(image.has_value()) << "the file is read";
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_LE(image->offset + image->size, c.file.size()) << "the image lies inside the file";
    }
}

TEST(IconFile, EveryPrefixOfAWholeFile_IsEitherRefusedOrLiesInsideIt) {
    const Bytes file = IconFile({DibImage(16, 16, 4), PngImage(32, 32)});
    for (size_t length = 0; length < file.size(); ++length) {
        const std::span<const uint8_t> prefix(file.data(), length);
        const std::optional<IconImage> image = ChooseIconImage(prefix, 48);
        if (image) {
            EXPECT_LE(image->offset + image->size, length) << "prefix of " << length << " bytes";
        }
    }
}

}  // namespace
}  // namespace nubelo
