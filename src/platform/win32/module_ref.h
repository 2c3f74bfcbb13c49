// What keeps the module's code in use: every COM object it hands out, every
// window of its classes (a popup, a thread timer) and every accessible object
// holds one ModuleRef for as long as it lives, and the module may be unloaded
// only while none is held. Server locks are counted apart (component/module.h).
#pragma once

#include <atomic>

namespace nubelo::win32 {

class ModuleRef {
public:
    ModuleRef() noexcept { held_.fetch_add(1); }
    // A copy is a reference of its own: a copied object holds the module too.
    ModuleRef(const ModuleRef&) noexcept : ModuleRef() {}
    ModuleRef& operator=(const ModuleRef&) noexcept { return *this; }
    ~ModuleRef() { held_.fetch_sub(1); }

    // How many references exist right now, on any thread.
    static long Held() noexcept { return held_.load(); }

private:
    static inline std::atomic<long> held_{0};
};

// A COM object's count of its own references, which starts at one for its
// creator, together with the object's hold on the module. The object deletes
// itself when Release() leaves zero.
class ObjectReferences {
public:
    unsigned long AddRef() noexcept { return ++count_; }
    unsigned long Release() noexcept { return --count_; }

private:
    ModuleRef module_;
    std::atomic<unsigned long> count_{1};
};

}  // namespace nubelo::win32
