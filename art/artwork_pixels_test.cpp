// The artwork's pixels at every scale, as the icon files hold them, against
// a digest of each image: the pictures must not change by a single byte when
// the way they are drawn or stored changes. The digests were taken from the
// 32-bit bitmaps that the icon files held before their images became PNGs.
//
//   artwork_pixels_test ICONDIR
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// Reads one icon file for each picture in a table, decodes its PNG images down to raw pixels and
// compares their sizes and hashes with the recorded ones. main stores the directory argument in
// this string before the tests run, and each parameterised test opens its file from there. The
// test walks the icon's directory and hands each PNG's bytes to PngDigest, which joins the
// compressed chunks, inflates them, undoes the row filters and hashes the result. Since decoded
// pixels are hashed, not file bytes, a different compression level or filter choice does not fail
// a test.
std::string iconDir;

struct Image {
    // Sides are rounded half to even: ok_face, 45 x 31, is 67.5 x 46.5 at 1.5 times and so 68 x
    // 46.
    int width, height;
    uint64_t digest;  // FNV-1a, 64 bits, of blue, green, red, alpha, top row first
};
struct Picture {
    // Serves both as the file name without ".ico" and as the suffix of the test's name.
    const char* name;
    std::vector<Image> images;  // at 1, 1.25, 1.5 and 2 times
};

const Picture kPictures[] = {
    {"critical",
     {{48, 48, 0xe3949e7e94753c41ull},
      {60, 60, 0x2ba42b9d142d4699ull},
      {72, 72, 0xfa7bb8ead75c4f55ull},
      {96, 96, 0xbcd2d672c08d265dull}}},
    {"exclamation",
     {{48, 48, 0x731f260e901012d1ull},
      {60, 60, 0x3bb5bb81c3d424cdull},
      {72, 72, 0x6e5bccf8065e9899ull},
      {96, 96, 0x2b2f882b330d3d99ull}}},
    {"information",
     {{48, 48, 0x9d0ede7f5f4e04f1ull},
      {60, 60, 0xf1747cc37ce92fcdull},
      {72, 72, 0x6a31a777cb8b42f5ull},
      {96, 96, 0x61cb647961e7e15dull}}},
    {"question",
     {{48, 48, 0x72bd235b97e27377ull},
      {60, 60, 0xbd9136d3930dfa48ull},
      {72, 72, 0x4745b20aa2309b59ull},
      {96, 96, 0xfbe0498a89f16090ull}}},
    {"guard_block",
     {{48, 48, 0x7899a43636e82a6dull},
      {60, 60, 0x07196e13403fd5afull},
      {72, 72, 0xff5ec70cce7adb1aull},
      {96, 96, 0x3e9ad117d1aed8acull}}},
    {"mail",
     {{48, 48, 0x9fe65b904ce63085ull},
      {60, 60, 0x534ccae55a147e15ull},
      {72, 72, 0x36e4f8d6e6235ca9ull},
      {96, 96, 0x693e6f373742d0fdull}}},
    {"rss_feeds",
     {{48, 48, 0x02af5f281d8638cfull},
      {60, 60, 0x74a0c2d87793bda9ull},
      {72, 72, 0x706d5518adc0d623ull},
      {96, 96, 0x7837be4c0cd85a80ull}}},
    {"close",
     {{48, 48, 0x6d1f7bd6f8bc8cadull},
      {60, 60, 0x0dccc8dd12784325ull},
      {72, 72, 0x5db3b3ebbd2897cdull},
      {96, 96, 0xe6b0a37dd0fce17dull}}},
    {"chat",
     {{16, 16, 0x2fb1461160181287ull},
      {20, 20, 0xf9688fc70daa62bbull},
      {24, 24, 0x0483858bb53e0052ull},
      {32, 32, 0xc4a04374858a5eb0ull}}},
    {"ok_face",
     {{45, 31, 0x5c0fe6c2a5e8db21ull},
      {56, 39, 0x677eb0db28d66e36ull},
      {68, 46, 0x821e19f31d04de49ull},
      {90, 62, 0x5880d5cf8f08977bull}}},
    {"close_mark",
     {{16, 16, 0x07cccc329d8fcbbdull},
      {20, 20, 0x46daabd81513c08dull},
      {24, 24, 0x684a9c12e4ffcb89ull},
      {32, 32, 0xe6d6ddb8f60087cdull}}},
    {"default_icon",
     {{16, 16, 0xa8f081f08ae2f561ull},
      {20, 20, 0x9039f5dc851be64bull},
      {24, 24, 0x5624ff98285ce763ull},
      {32, 32, 0x0a4b42c9b59993fdull}}},
    {"background",
     {{16, 16, 0x89bfa3a928539725ull},
      {20, 20, 0x62b839addbbefbe5ull},
      {24, 24, 0x7d94ea0fbac36825ull},
      {32, 32, 0xc0b014328067f325ull}}},
    {"window_icon",
     {{16, 16, 0xc7a422662d443ceeull},
      {20, 20, 0x4294760d80e17af4ull},
      {24, 24, 0xd89cce96030bc229ull},
      {32, 32, 0x8c4fd43b367ff292ull}}},
};

// PNG stores its numbers high byte first, the icon directory low byte first, hence the two
// readers. The bytes 00 00 00 30 give 48 here.
uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

int Paeth(int a, int b, int c) {
    // Picks the neighbour nearest to a + b - c. With a = 100, b = 50, c = 60, p is 90 and the
    // distances are 10, 40 and 30, so a wins. Ties must go to a, then b, then c, or rows would
    // decode differently from how they were filtered.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The digest of one PNG image of 8-bit RGBA; 0 with a failure added when it
// is no such image.
uint64_t PngDigest(const uint8_t* png, size_t size, int& width, int& height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The comma makes the return value 0 once the failure is recorded; the ASSERT macros cannot be
    // used here because they return void.
    if (size < 8 || std::memcmp(png, kSignature, 8) != 0) return ADD_FAILURE() << "not a PNG image", 0;
    std::vector<uint8_t> packed;
    // A chunk is a length, a type, the data and a checksum, so 12 bytes besides the data. The
    // checksum is not compared.
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = Big32(png + at);
        const std::string type(reinterpret_cast<const char*>(png + at + 4), 4);
        const uint8_t* data = png + at + 8;
        if (at + 12 + length > size) break;
        if (type == "IHDR") {
            width = int(Big32(data));
            height = int(Big32(data + 4));
            if (data[8] != 8 || data[9] != 6 || data[12] != 0) return ADD_FAILURE() << "not 8-bit RGBA", 0;
        }
        // The image data may be split over several IDAT chunks that form a single zlib stream, so
        // they are joined before inflating.
        if (type == "IDAT") packed.insert(packed.end(), data, data + length);
        at += 12 + length;
    }
    const size_t stride = size_t(width) * 4;
    // Each row starts with a byte naming its filter: 48 pixels take 1 + 192 bytes.
    std::vector<uint8_t> rows(height * (stride + 1));
    uLongf rowsSize = uLongf(rows.size());
    if (uncompress(rows.data(), &rowsSize, packed.data(), uLong(packed.size())) != Z_OK ||
        rowsSize != rows.size())
        return ADD_FAILURE() << "the image data does not inflate", 0;

    std::vector<uint8_t> pixels(height * stride);
    for (int y = 0; y < height; ++y) {
        const uint8_t type = rows[y * (stride + 1)];
        const uint8_t* in = &rows[y * (stride + 1) + 1];
        uint8_t* out = &pixels[y * stride];
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours come from the rebuilt bytes in out, not from the filtered input, so rows
            // must be decoded top down and left to right. Those outside the image count as 0.
            const int left = i >= 4 ? out[i - 4] : 0, above = y > 0 ? out[i - stride] : 0,
                      corner = y > 0 && i >= 4 ? out[i - stride - 4] : 0;
            const int predicted = type == 0   ? 0
                                  : type == 1 ? left
                                  : type == 2 ? above
                                  : type == 3 ? (left + above) / 2
                                              : Paeth(left, above, corner);
            // The sum wraps modulo 256, undoing the encoder's subtraction: 250 + 10 gives 4.
            out[i] = uint8_t(in[i] + predicted);
        }
    }
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t p = 0; p < pixels.size(); p += 4) {
        // Turns the PNG's red, green, blue, alpha into the order the digests were taken in.
        for (const size_t channel : {2, 1, 0, 3}) {
            h ^= pixels[p + channel];
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Picture's namespace.
void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.name; }

class ArtworkPixels : public ::testing::TestWithParam<Picture> {};

TEST_P(ArtworkPixels, MatchAtEveryScale) {
    const Picture& picture = GetParam();
    std::ifstream in(iconDir + "/" + picture.name + ".ico", std::ios::binary);
    ASSERT_TRUE(in) << picture.name << ".ico is missing";
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 6u);
    const size_t count = file[4] | file[5] << 8;
    ASSERT_EQ(count, picture.images.size());
    for (size_t i = 0; i < count; ++i) {
        // The directory follows a 6-byte header with 16 bytes per image, so four images need 70
        // bytes.
        ASSERT_LE(6 + 16 * (i + 1), file.size());
        const uint8_t* entry = &file[6 + 16 * i];
        const uint32_t size = Little32(entry + 8), offset = Little32(entry + 12);
        ASSERT_LE(size_t(offset) + size, file.size());
        int width = 0, height = 0;
        const uint64_t digest = PngDigest(&file[offset], size, width, height);
        // Images are matched by position, so the file must hold them in the table's order of
        // scales.
        const Image& expected = picture.images[i];
        EXPECT_EQ(width, expected.width) << picture.name << " image " << i;
        EXPECT_EQ(height, expected.height) << picture.name << " image " << i;
        EXPECT_EQ(digest, expected.digest)
            << picture.name << " at " << width << " x " << height << " pixels has other pixels than before";
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ArtworkPixels, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so only the directory should be
    // left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork_pixels_test ICONDIR\n");
        return 2;
    }
    iconDir = argv[1];
    return RUN_ALL_TESTS();
}
