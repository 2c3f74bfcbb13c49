// The module's own helpers for the C++ runtime's failures, linked as the DLL
// links them: each misuse of a container, a string or an allocation throws
// something that a COM method's guard catches (a std::exception, and a
// std::bad_alloc where memory cannot be had), with a message where the
// runtime gives one; and an out-of-range column figure fails the same way.
// Prints one line a case and "RUNTIME THROWS PASSED"; exits 1 when one fails.
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "stacking/geometry.h"

namespace {

struct Case {
    const char* name;
    void (*body)();
    bool outOfMemory;       // must be caught as std::bad_alloc
    const char* message;    // what() must contain this (nullptr: anything)
};

volatile size_t g_huge = static_cast<size_t>(-1) / 2;  // not folded into a constant

const Case kCases[] = {
    {"a vector reserved past its maximum size",
     [] { std::vector<int> v; v.reserve(g_huge); }, false, "vector"},
    {"a string read past its end with at()",
     [] { std::u16string s(u"ab"); (void)s.at(g_huge % 7 + 3); }, false, "basic_string"},
    {"a string grown past its maximum size",
     [] { std::string s; s.resize(g_huge * 2 + 1); }, false, "basic_string"},
    {"an allocator asked for more elements than memory holds",
     [] { std::allocator<double> a; a.deallocate(a.allocate(g_huge), g_huge); }, true, nullptr},
    {"an array new of a length beyond every size",
     [] { int n = -static_cast<int>(g_huge % 5 + 1); delete[] new int[n]; }, true, nullptr},
    {"a column figure beyond 32 bits",
     [] { (void)nubelo::Nearest32(3e9 + static_cast<double>(g_huge % 3)); }, false, "32-bit"},
};

bool Run(const Case& c) {
    try {
        c.body();
    } catch (const std::bad_alloc&) {
        return c.outOfMemory;
    } catch (const std::exception& e) {
        if (c.outOfMemory) return false;
        return e.what() && (!c.message || std::strstr(e.what(), c.message));
    } catch (...) {
        return false;
    }
    return false;
}

}  // namespace

int main() {
    int failures = 0;
    for (const Case& c : kCases) {
        const bool ok = Run(c);
        std::printf("%s - %s fails as %s\n", ok ? "ok" : "FAIL", c.name,
                    c.outOfMemory ? "std::bad_alloc" : "a std::exception with its message");
        if (!ok) ++failures;
    }
    if (failures) return 1;
    std::printf("RUNTIME THROWS PASSED\n");
    return 0;
}
