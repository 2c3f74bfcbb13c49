// The installation folder's registry value as text, and the wildcard test of
// the paths formed from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/registry_text.h"

namespace nubelo {
namespace {

// Each UTF-16 unit is cut to one char, which keeps ASCII intact. That is enough for the digits
// compared here and for the paths printed on a failure.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(RegistryText, NumbersRead_AsTheirSignedDecimalText) {
    struct Case {
        uint64_t data;
        bool quadWord;
        const char* text;
    };
    // The width decides which bit is the sign. 0xFFFFFFFF has bit 31 set, so as a DWORD it reads
    // -1, but as a quad word the same data is the positive 4294967295. The rows sit on both sides
    // of each width's sign change.
    const Case cases[] = {
        {0, false, "0"},
        {42, false, "42"},
        {0x7FFFFFFF, false, "2147483647"},
        {0x80000000, false, "-2147483648"},
        {0xFFFFFFFF, false, "-1"},
        {0xFFFFFFFF00000007, false, "7"},  // a DWORD is its low 32 bits
        {0xFFFFFFFF, true, "4294967295"},
        {0x7FFFFFFFFFFFFFFF, true, "9223372036854775807"},
        {0x8000000000000000, true, "-9223372036854775808"},
        {0xFFFFFFFFFFFFFFFF, true, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(RegistryNumberText(c.data, c.quadWord)), c.text)
            << (c.quadWord ? "REG_QWORD " : "REG_DWORD ") << c.data;
}

TEST(RegistryText, Wildcards_TheLongAndDevicePrefixesAreNone) {
    struct Case {
        const char16_t* path;
        bool wildcard;
    };
    const Case cases[] = {
        {u"C:\\Program Files\\Telvor\\Pivane\\Lumar\\Icon\\", false},
        {u"\\\\?\\C:\\Program Files\\Telvor\\Pivane\\Lumar\\Icon\\", false},
        {u"\\\\?\\UNC\\server\\share\\Pivane\\Lumar\\Icon\\", false},
        {u"\\\\.\\C:\\Telvor\\Pivane\\Lumar\\Icon\\", false},
        {u"\\\\server\\share\\Pivane\\", false},
        {u"", false},
        {u"C:\\Tel*\\Pivane\\", true},
        {u"C:\\Tel?or\\Pivane\\", true},
        {u"\\\\?\\C:\\Tel?or\\", true},
        {u"\\\\.\\C:\\*\\", true},
        {u"\\?\\C:\\Telvor\\", true},    // one backslash: no prefix
        {u"\\\\?C:\\Telvor\\", true},    // no backslash after it: no prefix
        {u"?\\C:\\Telvor\\", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasWildcard(c.path), c.wildcard) << Narrow(c.path);
}

}  // namespace
}  // namespace nubelo
