// Owners of OLE Automation values: a BSTR, a VARIANT and the descriptions
// that type information lends out, each freed when its owner goes out of
// scope, so no early return can leak one.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <string>
#include <utility>

namespace nubelo::win32 {

// The text a caller's BSTR holds: a NULL BSTR is the empty string; the text
// is taken whole, embedded NULs included, since its length is the BSTR's own
// and not a terminator's.
inline std::u16string TextOf(BSTR text) {
    if (!text) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text), ::SysStringLen(text));
}

class Bstr {
public:
    Bstr() noexcept = default;
    // Takes over a string the caller owns.
    explicit Bstr(BSTR text) noexcept : text_(text) {}
    ~Bstr() { reset(); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : text_(other.release()) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    // A new BSTR holding text whole, embedded NULs included; empty (get()
    // null) when it cannot be allocated.
    static Bstr Copy(const std::u16string& text) noexcept {
        return Bstr(::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                        static_cast<UINT>(text.size())));
    }

    BSTR get() const noexcept { return text_; }
    explicit operator bool() const noexcept { return text_ != nullptr; }
    // For out parameters: frees the string held first.
    BSTR* put() noexcept {
        reset();
        return &text_;
    }
    void reset(BSTR text = nullptr) noexcept {
        if (BSTR old = std::exchange(text_, text)) ::SysFreeString(old);
    }
    BSTR release() noexcept { return std::exchange(text_, nullptr); }

private:
    BSTR text_ = nullptr;
};

// Hands a copy of text to a caller's BSTR out parameter: E_POINTER without
// one, E_OUTOFMEMORY when the copy cannot be allocated.
inline HRESULT CopyOut(const std::u16string& text, BSTR* out) noexcept {
    if (!out) return E_POINTER;
    *out = Bstr::Copy(text).release();
    return *out ? S_OK : E_OUTOFMEMORY;
}

class Variant {
public:
    Variant() noexcept { ::VariantInit(&value_); }
    ~Variant() { ::VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT* get() noexcept { return &value_; }
    const VARIANT* get() const noexcept { return &value_; }
    // For out parameters: clears the value held first.
    VARIANT* put() noexcept {
        ::VariantClear(&value_);
        return &value_;
    }
    // Hands the value over to the caller, who frees it, and holds VT_EMPTY.
    VARIANT release() noexcept {
        const VARIANT value = value_;
        ::VariantInit(&value_);
        return value;
    }

private:
    VARIANT value_;
};

// A description that a type library or its type information lends out
// (TYPEATTR, TLIBATTR, FUNCDESC): handed back to its lender, through
// GiveBack, when the holder goes out of scope. The lender must outlive it.
template <class Lender, class Description, auto GiveBack>
class Lent {
public:
    // Takes over description, lent by lender (nullptr: nothing yet; fill it
    // through put()).
    explicit Lent(Lender* lender, Description* description = nullptr) noexcept
        : lender_(lender), description_(description) {}
    ~Lent() { reset(); }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

    const Description* get() const noexcept { return description_; }
    const Description* operator->() const noexcept { return description_; }
    explicit operator bool() const noexcept { return description_ != nullptr; }
    // For out parameters: hands back the description held first.
    Description** put() noexcept {
        reset();
        return &description_;
    }
    void reset() noexcept {
        if (Description* old = std::exchange(description_, nullptr)) (lender_->*GiveBack)(old);
    }
    // The caller hands it back to the lender itself.
    Description* release() noexcept { return std::exchange(description_, nullptr); }

private:
    Lender* lender_;
    Description* description_;
};

using TypeAttributes = Lent<ITypeInfo, TYPEATTR, &ITypeInfo::ReleaseTypeAttr>;
using LibraryAttributes = Lent<ITypeLib, TLIBATTR, &ITypeLib::ReleaseTLibAttr>;
using FunctionDescription = Lent<ITypeInfo, FUNCDESC, &ITypeInfo::ReleaseFuncDesc>;

}  // namespace nubelo::win32
