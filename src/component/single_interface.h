// The counted life of a small helper object of the module with one interface
// (a class factory, a connection point, an enumerator): it holds the module
// from construction to destruction, and answers IUnknown and Interface alone.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/win32/module_ref.h"

namespace nubelo::component {

template <class Interface>
class SingleInterface : public Interface {
public:
    SingleInterface() = default;
    virtual ~SingleInterface() = default;
    SingleInterface(const SingleInterface&) = delete;
    SingleInterface& operator=(const SingleInterface&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** result) override {
        if (!result) return E_POINTER;
        if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
            *result = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return references_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = references_.Release();
        if (left == 0) delete this;
        return left;
    }

private:
    win32::ObjectReferences references_;
};

}  // namespace nubelo::component
