// A counted reference to a COM interface: released when it goes out of scope.
// Shared by the module's COM surface and by the window plumbing beneath it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <utility>

namespace nubelo::win32 {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr Share(T* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out parameters: drops the current reference first.
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (auto* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* release() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

// Hands a new object's interface iid to the caller and drops the creator's
// own reference, so an object that lacks iid goes again at once.
template <class T>
HRESULT HandOut(T* created, REFIID iid, void** result) {
    const HRESULT hr = created->QueryInterface(iid, result);
    created->Release();
    return hr;
}

}  // namespace nubelo::win32
