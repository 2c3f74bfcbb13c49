// Writes the starting inputs of the fuzz targets: sound icon files of every
// kind the reader accepts, and registry numbers with paths, each a file in
// the folder named for its target.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

Bytes Dib(int side, int bits, uint32_t compression) {
    Bytes b;
    Put32(b, 40);
    Put32(b, uint32_t(side));
    Put32(b, uint32_t(side * 2));
    Put16(b, 1);
    Put16(b, uint32_t(bits));
    Put32(b, compression);
    for (int i = 0; i < 5; ++i) Put32(b, 0);
    size_t palette = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
    if (compression == 3) palette = 12;
    const size_t rows = (size_t(side) * bits + 31) / 32 * 4 + (size_t(side) + 31) / 32 * 4;
    b.resize(b.size() + palette + rows * size_t(side), 0x5A);
    return b;
}

Bytes Png(int side) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(side >> shift));
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(side >> shift));
    b.resize(b.size() + 25, 0);
    return b;
}

// The fuzz input: the size byte, then the icon file.
Bytes Icon(uint8_t sizeByte, const std::vector<Bytes>& images) {
    Bytes file{sizeByte};
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, uint32_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (const Bytes& image : images) {
        for (int i = 0; i < 4; ++i) file.push_back(0);
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, uint32_t(image.size()));
        Put32(file, offset);
        offset += uint32_t(image.size());
    }
    for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

Bytes Registry(uint64_t number, bool quad, const std::u16string& path) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(number >> (8 * i)));
    b.push_back(quad ? 1 : 0);
    for (char16_t c : path) Put16(b, c);
    return b;
}

bool Write(const std::string& folder, int index, const Bytes& bytes) {
    const std::string path = folder + "/seed-" + std::to_string(index);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds ICON-FOLDER REGISTRY-FOLDER\n");
        return 2;
    }
    const std::vector<Bytes> icons = {
        Icon(6, {Dib(32, 32, 0)}),
        Icon(3, {Dib(16, 1, 0), Dib(16, 4, 0), Dib(16, 8, 0)}),
        Icon(10, {Dib(48, 24, 0), Dib(32, 16, 3), Png(64)}),
        Icon(50, {Png(256), Dib(8, 32, 3)}),
    };
    const std::vector<Bytes> registry = {
        Registry(0, false, u"C:\\Program Files\\Nubelo"),
        Registry(0xFFFFFFFF, false, u"\\\\?\\C:\\very\\long\\path"),
        Registry(0x8000000000000000ull, true, u"\\\\.\\device\\*.ico"),
        Registry(12345, true, u"C:\\a?b"),
    };
    bool ok = true;
    for (size_t i = 0; i < icons.size(); ++i) ok = Write(argv[1], int(i), icons[i]) && ok;
    for (size_t i = 0; i < registry.size(); ++i) ok = Write(argv[2], int(i), registry[i]) && ok;
    return ok ? 0 : 1;
}
