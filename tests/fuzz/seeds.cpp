// Writes the starting inputs of the fuzz targets: sound icon files of every
// kind the reader accepts, registry numbers with paths, journals of outcomes,
// letters between processes and sections of the shared listing, each a file in
// the folder named for its target.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/tag_letter.h"
#include "icon_bytes.h"
#include "platform/sim/memory_section.h"
#include "stacking/desktop_listing.h"

namespace {

using namespace nubelo::icon_bytes;

// A bitmap image whose colours are given by channel masks.
Bytes Bitfields(int side, int bits) {
    Bytes b = DibImage(side, side, bits);
    b[16] = 3;
    b.resize(b.size() + 12, 0xFF);  // the three masks
    return b;
}

// The fuzz input: the byte that picks the size asked for, then the file.
Bytes Icon(uint8_t sizeByte, const std::vector<Bytes>& images) {
    Bytes input{sizeByte};
    const Bytes file = IconFile(images);
    input.insert(input.end(), file.begin(), file.end());
    return input;
}

Bytes Registry(uint64_t number, bool quad, const std::u16string& path) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(number >> (8 * i)));
    b.push_back(quad ? 1 : 0);
    for (char16_t c : path) Put16(b, c);
    return b;
}

// One letter of each kind, as the tagged notifications' mailboxes take them.
std::vector<Bytes> Letters() {
    using nubelo::LetterKind;
    std::vector<Bytes> letters;
    for (LetterKind kind : {LetterKind::Query, LetterKind::Window, LetterKind::Yield, LetterKind::Update,
                            LetterKind::Close, LetterKind::Watch, LetterKind::Outcome}) {
        nubelo::TagLetter l;
        l.kind = kind;
        l.tag = u"Backup job";
        l.fields = nubelo::kUpdateAll;
        l.header = u"Step 3 of 5";
        l.body = u"Copying";
        l.iconFile = u"C:\\icons\\a.ico";
        l.progress = 60;
        l.watcher = 0x10046;
        l.result = u"BUTTON1";
        letters.push_back(nubelo::EncodeLetter(l));
    }
    return letters;
}

// Journal inputs: the first byte picks the file (0) or one entry's text (1).
Bytes JournalInput(uint8_t mode, const std::string& text) {
    Bytes b{mode};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::vector<Bytes> JournalSeeds() {
    nubelo::JournalEntry e;
    e.shownAtMs = 1790000000000;
    e.closedAtMs = 1790000004321;
    e.tag = u"backup";
    e.header = u"Backup\tfinished \u00e9 \U0001F600";
    e.body = u"line 1\nline 2 \\ \x01";
    e.result = u"BUTTON2";
    e.seen = true;
    const std::string one = nubelo::EncodeJournalEntry(e, 0);
    e.shownAtMs.reset();
    e.tag.clear();
    e.result = u"CLOSED";
    const std::string two = nubelo::EncodeJournalEntry(e, 1);
    const std::string payload = two.substr(14, two.size() - 15);  // after "NBJ1 <crc> ", before the line break
    return {JournalInput(0, one + two), JournalInput(0, one.substr(0, 40) + two + "junk"),
            JournalInput(1, payload), JournalInput(1, one.substr(14, one.size() - 15))};
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Listing sections as a lister leaves them, each after the reader's clock: one
// fresh, one too old, one whose lease has run out, one with more windows than
// fit, and one that a lister left half written.
std::vector<Bytes> ListingSections() {
    using nubelo::DesktopListing;
    struct Case {
        uint64_t publishedAt, readAt;
        size_t windows;
        bool halfWritten;
    };
    const Case cases[] = {{1000, 1050, 3, false}, {1000, 1200, 2, false}, {1000, 1500, 1, false},
                          {1000, 1010, DesktopListing::kCapacity + 1, false}, {1000, 1020, 4, true}};
    std::vector<Bytes> inputs;
    for (const Case& c : cases) {
        auto bytes = std::make_shared<Bytes>(DesktopListing::kSize);
        DesktopListing lister(std::make_unique<nubelo::sim::MemorySection>(bytes, bytes->size(), true), 5);
        std::vector<nubelo::WindowHandle> handles;
        for (size_t k = 0; k < c.windows; ++k) handles.push_back(static_cast<nubelo::WindowHandle>(0x10010 + 2 * k));
        lister.Publish(c.publishedAt, handles);
        if (c.halfWritten) (*bytes)[32] |= 1;
        Bytes input;
        for (int i = 0; i < 8; ++i) input.push_back(uint8_t(c.readAt >> (8 * i)));
        input.insert(input.end(), bytes->begin(), bytes->end());
        inputs.push_back(input);
    }
    return inputs;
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds ICON-FOLDER REGISTRY-FOLDER [FOLDER...]\n");
        return 2;
    }
    const std::vector<Bytes> icons = {
        Icon(6, {DibImage(32, 32, 32)}),
        Icon(3, {DibImage(16, 16, 1), DibImage(16, 16, 4), DibImage(16, 16, 8)}),
        Icon(10, {DibImage(48, 48, 24), Bitfields(32, 16), PngImage(64, 64)}),
        Icon(50, {PngImage(256, 256), Bitfields(8, 32)}),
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
    // The other targets' folders, each known by its name.
    for (int f = 3; f < argc; ++f) {
        const std::string folder = argv[f];
        std::vector<Bytes> seeds;
        if (EndsWith(folder, "journal")) seeds = JournalSeeds();
        if (EndsWith(folder, "tag_letter")) seeds = Letters();
        if (EndsWith(folder, "listing_section")) seeds = ListingSections();
        for (size_t i = 0; i < seeds.size(); ++i) ok = Write(folder, int(i), seeds[i]) && ok;
    }
    return ok ? 0 : 1;
}
