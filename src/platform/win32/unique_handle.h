// Ownership of Win32 handles: one small move-only owner per handle kind, so
// no path out of a function (early return or exception) can leak a handle.
#pragma once

#include <windows.h>

#include <utility>

namespace nubelo::win32 {

// Close is a stateless functor that releases a valid handle. It may provide
// `static T invalid()` when the kind's "no handle" value is not T{} (as for
// FindFirstFileW, whose failure is INVALID_HANDLE_VALUE).
template <typename T, typename Close>
class unique_handle {
public:
    unique_handle() noexcept = default;
    explicit unique_handle(T handle) noexcept : handle_(handle) {}
    ~unique_handle() { reset(); }

    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;
    unique_handle(unique_handle&& other) noexcept : handle_(other.release()) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    static T invalid() noexcept {
        if constexpr (requires { Close::invalid(); }) {
            return Close::invalid();
        } else {
            return T{};
        }
    }

    T get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != invalid(); }

    // Releases the handle held (if any) and takes ownership of handle.
    void reset(T handle = invalid()) noexcept {
        T old = std::exchange(handle_, handle);
        if (old != invalid()) Close{}(old);
    }
    // Gives up ownership without releasing.
    T release() noexcept { return std::exchange(handle_, invalid()); }
    // For the out parameter of a call that makes a handle: releases the
    // handle held first, then owns what the call writes.
    T* put() noexcept {
        reset();
        return &handle_;
    }

private:
    T handle_ = invalid();
};

struct CloseGdiObject {
    void operator()(HGDIOBJ h) const noexcept { ::DeleteObject(h); }
};
struct CloseDc {
    void operator()(HDC h) const noexcept { ::DeleteDC(h); }
};
struct CloseIcon {
    void operator()(HICON h) const noexcept { ::DestroyIcon(h); }
};
struct CloseWindow {
    void operator()(HWND h) const noexcept { ::DestroyWindow(h); }
};
struct CloseRegKey {
    void operator()(HKEY h) const noexcept { ::RegCloseKey(h); }
};
struct CloseFind {
    void operator()(HANDLE h) const noexcept { ::FindClose(h); }
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
};
struct CloseFile {
    void operator()(HANDLE h) const noexcept { ::CloseHandle(h); }
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

struct CloseKernelObject {
    void operator()(HANDLE h) const noexcept { ::CloseHandle(h); }
};
// A mutex that the calling thread has taken: given back, then closed (by the
// thread that took it, as a mutex must be).
struct ReleaseAndCloseMutex {
    void operator()(HANDLE h) const noexcept {
        ::ReleaseMutex(h);
        ::CloseHandle(h);
    }
};
struct UnmapView {
    void operator()(void* view) const noexcept { ::UnmapViewOfFile(view); }
};

using unique_hfont = unique_handle<HFONT, CloseGdiObject>;
using unique_hbrush = unique_handle<HBRUSH, CloseGdiObject>;
using unique_hbitmap = unique_handle<HBITMAP, CloseGdiObject>;
using unique_hrgn = unique_handle<HRGN, CloseGdiObject>;
using unique_hdc = unique_handle<HDC, CloseDc>;
using unique_hicon = unique_handle<HICON, CloseIcon>;
using unique_hwnd = unique_handle<HWND, CloseWindow>;
using unique_hkey = unique_handle<HKEY, CloseRegKey>;
using unique_find = unique_handle<HANDLE, CloseFind>;
using unique_file = unique_handle<HANDLE, CloseFile>;
// A kernel object whose "no handle" is NULL (a file mapping, an event).
using unique_kernel = unique_handle<HANDLE, CloseKernelObject>;
using unique_view = unique_handle<void*, UnmapView>;
using unique_mutex_lock = unique_handle<HANDLE, ReleaseAndCloseMutex>;

// A GDI object selected into a device context for the owner's lifetime; the
// previous selection comes back on every path out.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (previous_) ::SelectObject(dc_, previous_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The device context's state (clipping, colours, modes) saved and restored.
class ScopedSavedDc {
public:
    explicit ScopedSavedDc(HDC dc) noexcept : dc_(dc), saved_(::SaveDC(dc)) {}
    ~ScopedSavedDc() {
        if (saved_) ::RestoreDC(dc_, saved_);
    }
    ScopedSavedDc(const ScopedSavedDc&) = delete;
    ScopedSavedDc& operator=(const ScopedSavedDc&) = delete;

private:
    HDC dc_;
    int saved_;
};

// The screen's device context, released on every path out.
class ScreenDc {
public:
    ScreenDc() noexcept : dc_(::GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ::ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HDC dc_;
};

// The device context's clipping alone saved and restored. Saving all of its
// state costs more: restoring it selects each of its objects again.
class ScopedClip {
public:
    explicit ScopedClip(HDC dc) noexcept : dc_(dc), region_(::CreateRectRgn(0, 0, 0, 0)) {
        const int clipped = region_ ? ::GetClipRgn(dc, region_.get()) : -1;
        if (clipped == 0) region_.reset();  // no clipping, so none comes back
        if (clipped < 0) saved_ = ::SaveDC(dc);
    }
    ~ScopedClip() {
        if (saved_) ::RestoreDC(dc_, saved_);
        else ::SelectClipRgn(dc_, region_.get());
    }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    HDC dc_;
    unique_hrgn region_;
    int saved_ = 0;
};

// A window's device context (GetDC), released on every path out.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint/EndPaint around one WM_PAINT.
class PaintScope {
public:
    explicit PaintScope(HWND window) noexcept : window_(window) { dc_ = ::BeginPaint(window, &ps_); }
    ~PaintScope() { ::EndPaint(window_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const noexcept { return dc_; }
    const RECT& area() const noexcept { return ps_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
};

}  // namespace nubelo::win32
