/*
 * Matches a CLSID against the table of creatable classes and hands out a newly allocated factory
 * tied to the matching row. CreateInstance on that factory then runs the row's creation function
 * inside Guarded, so an exception thrown there comes back as an HRESULT.
 */
#include "component/class_factory.h"

#include <new>

#include "component/com_guard.h"
#include "component/creatable_classes.h"
#include "component/module.h"
#include "component/single_interface.h"
#include "platform/win32/com_ptr.h"

namespace nubelo::component {
namespace {

class ClassFactory final : public SingleInterface<IClassFactory> {
public:
    explicit ClassFactory(const CreatableClass& entry) : entry_(entry) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return Guarded([&] { return entry_.create(iid, result); });
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        component::LockServer(lock != FALSE);
        return S_OK;
    }

private:
    // Refers to a row of the static class table rather than a copy, so the table must outlive the
    // factory.
    const CreatableClass& entry_;
};

}  // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    for (const CreatableClass& entry : CreatableClasses()) {
        if (*entry.clsid != clsid) continue;
        // The nothrow form yields null when memory runs out, which the next line reports.
        auto* factory = new (std::nothrow) ClassFactory(entry);
        if (!factory) return E_OUTOFMEMORY;
        return win32::HandOut(factory, iid, result);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace nubelo::component
