// The objects behind a module's windows, found by window handle.
//
// A window's own user data (GWLP_USERDATA) or extra bytes could hold the
// pointer, but any process on the desktop may overwrite them: SetWindowLongPtr
// refuses another process only the window procedure. A window procedure
// therefore never dereferences what the window carries; it asks its table.
//
// Safe from any thread; the objects themselves belong to their windows'
// threads, which alone add, remove and use them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace nubelo::win32 {

template <class Object>
class WindowTable {
public:
    // False when there is no room: the window's creation then fails.
    bool Add(HWND window, Object* object) noexcept {
        Exclusive guard(lock_);
        try {
            entries_.emplace_back(window, object);
            return true;
        } catch (...) {
            return false;
        }
    }

    void Remove(HWND window) noexcept {
        Exclusive guard(lock_);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [window](const Entry& e) { return e.first == window; }),
                       entries_.end());
    }

    // nullptr for a window that is not, or no longer, in the table.
    Object* Find(HWND window) const noexcept {
        AcquireSRWLockShared(&lock_);
        Object* found = nullptr;
        for (const Entry& e : entries_)
            if (e.first == window) found = e.second;
        ReleaseSRWLockShared(&lock_);
        return found;
    }

private:
    using Entry = std::pair<HWND, Object*>;

    class Exclusive {
    public:
        explicit Exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
        ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

    private:
        SRWLOCK& lock_;
    };

    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<Entry> entries_;
};

}  // namespace nubelo::win32
