// Any bytes as a journal of outcomes. The first byte picks how the rest is
// read: even, as the file itself (what a reader makes of junk, torn and
// glued lines); odd, as the text of one entry behind a marker and a
// checksum that hold, so that every field's reader meets hostile text.
// Every entry read must keep the limits and read back the same when it is
// written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/journal.h"

namespace {

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Hex8(uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
    return text;
}

bool Sane(const nubelo::JournalEntry& e) {
    if (e.tag.size() > nubelo::kJournalTagLimit || e.header.size() > nubelo::kJournalTextLimit ||
        e.body.size() > nubelo::kJournalTextLimit || e.result.size() > nubelo::kJournalResultLimit)
        return false;
    for (const char16_t c : e.result)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
    return e.closedAtMs >= 0 && (!e.shownAtMs || *e.shownAtMs >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::string payload;
        for (const char c : bytes)
            if (c != '\n') payload += c;
        bytes = "NBJ1 " + Hex8(Crc32(payload)) + " " + payload + "\n";
    }
    std::vector<nubelo::DecodedEntry> entries;
    nubelo::DecodeJournal(bytes, entries);
    for (const nubelo::DecodedEntry& d : entries) {
        if (!Sane(d.entry) || d.ordinal < 0) std::abort();
        std::vector<nubelo::DecodedEntry> again;
        nubelo::DecodeJournal(nubelo::EncodeJournalEntry(d.entry, d.ordinal), again);
        if (again.size() != 1 || !(again[0].entry == d.entry) || again[0].ordinal != d.ordinal) std::abort();
    }
    return 0;
}
