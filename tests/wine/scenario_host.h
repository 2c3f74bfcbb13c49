// The frame of a test host that runs one named scenario against the DLL given
// by its path: "HOST SCENARIO DLL". Each scenario prints one line a check;
// the exit code says whether any failed.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"

namespace host {

struct Scenario {
    const char* name;
    void (*run)();
};

// Runs the scenario named on the command line in a single-threaded
// apartment, with *dllPath set to the DLL's path first; failures() counts
// the failed checks. main's return value.
template <size_t N, class Failures>
int RunScenario(const char* host, const Scenario (&scenarios)[N], std::wstring* dllPath, Failures failures) {
    const std::vector<std::wstring> args = Arguments();
    if (args.size() != 2) {
        Line("usage: %s SCENARIO DLL", host);
        return 2;
    }
    *dllPath = WindowsPath(args[1]);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    bool known = false;
    for (const Scenario& s : scenarios) {
        if (args[0] != std::wstring(s.name, s.name + std::strlen(s.name))) continue;
        known = true;
        s.run();
    }
    CoUninitialize();
    if (!known) {
        Line("unknown scenario");
        return 2;
    }
    Line("%d failure(s)", failures());
    return failures() == 0 ? 0 : 1;
}

}  // namespace host
