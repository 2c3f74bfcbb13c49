// Reading icon files: the image chosen for a size, and files that are no icon,
// are cut short or claim absurd sizes, refused without reading past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "icon_bytes.h"
#include "platform/icon_file.h"

namespace nubelo {
namespace {

using namespace icon_bytes;

// Feeds hand-built icon files to ChooseIconImage and checks which image it picks, or that it picks
// none. ChoiceCases builds the table, and one test runs each row, taking a width of 0 as a
// refusal. A second test cuts a valid file at every shorter length and checks that a chosen image
// ends within the cut. The builder leaves the size bytes of the directory entries zero, so the
// expected sizes must come from the images' own headers.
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
    // Losing 100 bytes leaves the 16-pixel image whole, and the case asks for 16, yet the whole
    // file must be refused.
    Bytes lastImageCut = IconFile({DibImage(16, 16, 32), DibImage(48, 48, 32)});
    lastImageCut.resize(lastImageCut.size() - 100);
    // A one-image file keeps the image's offset in bytes 18 to 21, lowest byte first. It goes from
    // 22 to 0x7FFF, 32767, in a file of 4,286 bytes.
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
        // ASSERT ends the test at once, because the checks below dereference the image.
        ASSERT_TRUE(image.has_value()) << "the file is read";
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_LE(image->offset + image->size, c.file.size()) << "the image lies inside the file";
    }
}

TEST(IconFile, EveryPrefixOfAWholeFile_IsEitherRefusedOrLiesInsideIt) {
    const Bytes file = IconFile({DibImage(16, 16, 4), PngImage(32, 32)});
    // Lengths run from 0 to 397 of the file's 398 bytes. From 334 on the bitmap is whole while the
    // PNG is still cut, and either outcome is accepted.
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
