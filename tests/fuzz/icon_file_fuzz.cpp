// Any bytes as an icon file: the reader must neither read past them nor
// choose an image that does not lie wholly inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/icon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the size asked for, so that every choice is tried.
    if (size < 1) return 0;
    const int desiredSide = data[0] * 5;
    const std::span<const uint8_t> file(data + 1, size - 1);
    const std::optional<nubelo::IconImage> image = nubelo::ChooseIconImage(file, desiredSide);
    if (!image) return 0;
    const bool inside = image->size > 0 && image->offset >= 6 && image->offset <= file.size() &&
                        image->size <= file.size() - image->offset;
    const bool sane = image->width > 0 && image->width <= 1024 && image->height > 0 && image->height <= 1024 &&
                      image->bitCount > 0 && image->bitCount <= 32;
    if (!inside || !sane) std::abort();
    return 0;
}
