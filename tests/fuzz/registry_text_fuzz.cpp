// Any registry number and any path: the number's text must read back as the
// signed value the script host hands over, and the wildcard test must agree
// with the plain rule (a '*' anywhere, or a '?' other than a prefix's).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry_text.h"

namespace {

int64_t ReadBack(const std::u16string& text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative) i = 1;
    if (i == text.size()) std::abort();
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') std::abort();
        magnitude = magnitude * 10 + uint64_t(text[i] - u'0');
    }
    if (text.size() > 1 + (negative ? 1 : 0) && text[negative ? 1 : 0] == u'0') std::abort();  // no leading 0
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    uint64_t number = 0;
    std::memcpy(&number, data, 8);
    const bool quadWord = data[8] & 1;
    const int64_t expected = quadWord ? int64_t(number) : int64_t(int32_t(uint32_t(number)));
    if (ReadBack(nubelo::RegistryNumberText(number, quadWord)) != expected) std::abort();

    std::u16string path((size - 9) / 2, u'\0');
    std::memcpy(path.data(), data + 9, path.size() * 2);
    const size_t prefix = nubelo::PathPrefixLength(path);
    if (prefix != 0 && prefix != 4) std::abort();
    bool wild = false;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == u'*' || (path[i] == u'?' && !(i == 2 && prefix == 4))) wild = true;
    if (nubelo::HasWildcard(path) != wild) std::abort();
    return 0;
}
