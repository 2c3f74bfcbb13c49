// Any bytes as the section of the desktop's shared listing, as another
// program may leave it: a reader hands out only handles that a walk could
// list, never writes a section that is not this build's own, and a section
// it may write still carries a listing whole to the next reader.
//
// Input: the reader's clock (8 bytes), then the section's bytes; a section
// shorter than the listing's size is mapped as short as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sim/memory_section.h"
#include "stacking/desktop_listing.h"

namespace {

using nubelo::DesktopListing;
using nubelo::WindowHandle;

void Require(bool holds) {
    if (!holds) std::abort();
}

bool Ours(const std::vector<unsigned char>& bytes) {
    const uint32_t header[4] = {DesktopListing::kMagic, DesktopListing::kVersion,
                                static_cast<uint32_t>(DesktopListing::kSize), DesktopListing::kCapacity};
    return bytes.size() >= DesktopListing::kSize && std::memcmp(bytes.data(), header, sizeof header) == 0;
}

DesktopListing Reader(const std::shared_ptr<std::vector<unsigned char>>& bytes, uint32_t id) {
    return DesktopListing(std::make_unique<nubelo::sim::MemorySection>(bytes, DesktopListing::kSize), id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t now = 0;
    std::memcpy(&now, data, 8);
    auto bytes = std::make_shared<std::vector<unsigned char>>(data + 8, data + size);
    const std::vector<unsigned char> given = *bytes;

    DesktopListing reader = Reader(bytes, 7);
    std::vector<WindowHandle> handles;
    if (reader.Take(now, handles)) {
        Require(Ours(given) && handles.size() <= DesktopListing::kCapacity);
        std::vector<WindowHandle> sorted = handles;
        std::sort(sorted.begin(), sorted.end());
        Require(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
        Require(std::find(sorted.begin(), sorted.end(), 0) == sorted.end());
    } else {
        Require(handles.empty());
    }

    const std::vector<WindowHandle> published{0x10010, -2, 0x7FFFFFFF};
    if (!reader.Publish(now, published)) {
        if (!Ours(given)) Require(*bytes == given);
        return 0;
    }
    Require(Ours(given));
    DesktopListing next = Reader(bytes, 9);
    Require(next.Take(now, handles) && handles == published);
    reader.Release();
    return 0;
}
