// The counted life of a small helper object of the module with one interface
// (a class factory, a connection point, an enumerator, an automation object
// of one dual interface): it holds the module from construction to
// destruction, and answers IUnknown and Interface alone, and also the
// interface Also names (IID_IDispatch for a dual interface) when given.
// Base is the class it derives from: Interface itself, or a class that
// implements part of Interface (TypeInfoDispatch<Interface>), whose
// constructors it takes over.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/win32/module_ref.h"

namespace nubelo::component {

template <class Interface, class Base = Interface, const IID* Also = nullptr>
class SingleInterface : public Base {
public:
    using Base::Base;
    SingleInterface() = default;
    virtual ~SingleInterface() = default;
    SingleInterface(const SingleInterface&) = delete;
    SingleInterface& operator=(const SingleInterface&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** result) override {
        if (!result) return E_POINTER;
        if (iid == IID_IUnknown || iid == __uuidof(Interface) || (Also && iid == *Also)) {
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
