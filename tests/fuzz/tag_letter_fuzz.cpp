// Any bytes as a letter to a tagged notification: the decoder either refuses
// them or gives a letter that encodes back to exactly those bytes (one
// encoding per letter, so nothing it accepts is read two ways), whose tag and
// texts keep their limits.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/tag_letter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<nubelo::TagLetter> letter = nubelo::DecodeLetter(data, size);
    if (!letter) return 0;
    if (nubelo::CheckTag(letter->tag) != nubelo::TagProblem::None) std::abort();
    if (letter->header.size() > nubelo::kMaxLetterText || letter->body.size() > nubelo::kMaxLetterText ||
        letter->iconFile.size() > nubelo::kMaxLetterText || letter->result.size() > nubelo::kMaxResultLength)
        std::abort();
    const std::vector<uint8_t> again = nubelo::EncodeLetter(*letter);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}
