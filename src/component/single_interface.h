// The counted life of a small helper object of the module with one interface
// (a class factory, a connection point, an enumerator): it counts as one of
// the module's objects from construction to destruction, and answers
// IUnknown and Interface alone.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

#include "component/module.h"

namespace nubelo::component {

template <class Interface>
class SingleInterface : public Interface {
public:
    SingleInterface() { ObjectCreated(); }
    virtual ~SingleInterface() { ObjectDestroyed(); }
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
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace nubelo::component
