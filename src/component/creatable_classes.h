// The module's creatable classes, one row each: what its class factories make
// and what its registration writes for them.
#pragma once

#include <windows.h>

#include <span>

namespace nubelo::component {

// A class with a versioned ProgID registers it as the class's ProgID, and
// the plain one as its version-independent ProgID, whose CurVer names the
// versioned one.
struct CreatableClass {
    const CLSID* clsid;
    HRESULT (*create)(REFIID iid, void** result);  // the class factory's CreateInstance
    const GUID* libId;                              // its type library
    const wchar_t* progId;
    const wchar_t* versionedProgId;  // nullptr: none
    const wchar_t* name;
};

std::span<const CreatableClass> CreatableClasses();

}  // namespace nubelo::component
