/*
 * Builds a name from the caller's session, window station and desktop, maps the shared memory of
 * that name, and gives access to it by offset. OpenListingSection passes ListingSectionName to
 * MapListingSection, which hands the mapping and its view to a MappedSection. Word operations are
 * atomic, while Read and Write are plain copies, so processes must use the words to agree on when
 * a block may be copied.
 */
#include "platform/win32/listing_section.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "core/ascii_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_desktop.h"

namespace nubelo::win32 {
namespace {

// The word operations are the system's interlocked ones: atomic, and full
// barriers, so that no copy moves across them.
class MappedSection final : public SharedSection {
public:
    MappedSection(unique_kernel mapping, unique_view view, size_t size, bool created)
        : mapping_(std::move(mapping)), view_(std::move(view)), size_(size), created_(created) {}

    size_t Size() const override { return size_; }
    bool Created() const override { return created_; }
    uint32_t Load32(size_t offset) override {
        // A misaligned or out-of-range offset reads as 0, which the caller cannot tell from a
        // stored 0.
        volatile LONG* word = Word<LONG>(offset);
        // Exchanging 0 for 0 leaves the value unchanged and returns it, which makes this an atomic
        // read. It still needs a writable view.
        return word ? static_cast<uint32_t>(::InterlockedCompareExchange(word, 0, 0)) : 0;
    }
    void Store32(size_t offset, uint32_t value) override {
        if (volatile LONG* word = Word<LONG>(offset)) ::InterlockedExchange(word, static_cast<LONG>(value));
    }
    uint64_t Load64(size_t offset) override {
        volatile LONG64* word = Word<LONG64>(offset);
        return word ? static_cast<uint64_t>(::InterlockedCompareExchange64(word, 0, 0)) : 0;
    }
    bool CompareExchange64(size_t offset, uint64_t expected, uint64_t desired) override {
        volatile LONG64* word = Word<LONG64>(offset);
        // The call returns the value it found, so the swap took place exactly when that equals
        // expected. False also stands for a bad offset, where a retry would never succeed.
        return word && static_cast<uint64_t>(::InterlockedCompareExchange64(word, static_cast<LONG64>(desired),
                                                                           static_cast<LONG64>(expected))) ==
                           expected;
    }
    void Read(size_t offset, void* out, size_t size) override {
        // An out-of-range request copies nothing and leaves out untouched, with no sign to the
        // caller; there are no partial copies.
        if (size && Within(offset, size)) std::memcpy(out, Bytes() + offset, size);
    }
    void Write(size_t offset, const void* in, size_t size) override {
        if (size && Within(offset, size)) std::memcpy(Bytes() + offset, in, size);
    }

private:
    unsigned char* Bytes() const { return static_cast<unsigned char*>(view_.get()); }
    // Subtracting instead of adding keeps a huge size from wrapping round. With size_ 100, offset
    // 96 and size 8, 8 <= 4 fails.
    bool Within(size_t offset, size_t size) const { return offset <= size_ && size <= size_ - offset; }
    template <class T>
    volatile T* Word(size_t offset) const {
        // Views start on an allocation boundary, so an aligned offset gives an aligned address. A
        // 64-bit word at offset 12 is refused, since 12 % 8 is 4.
        if (offset % sizeof(T) != 0 || !Within(offset, sizeof(T))) return nullptr;
        return reinterpret_cast<volatile T*>(Bytes() + offset);
    }

    unique_kernel mapping_;
    // Declared after mapping_, so the view is unmapped before the mapping's handle is closed.
    unique_view view_;
    size_t size_;
    bool created_;
};

// Appends '.' and the name of a window station or desktop to the name being
// made in name[0..length); false when the object has none or it does not fit.
bool AppendObjectName(wchar_t* name, size_t capacity, size_t& length, HANDLE object) {
    if (!object || length + 2 >= capacity) return false;
    name[length] = L'.';
    wchar_t* at = name + length + 1;
    // The room is in bytes and leaves out the dot and a last terminator: capacity 600 and length
    // 22 give 576 characters, 1152 bytes. The terminator written below then lands in name[599].
    const DWORD room = static_cast<DWORD>((capacity - length - 2) * sizeof(wchar_t));
    DWORD needed = 0;
    if (!::GetUserObjectInformationW(object, UOI_NAME, at, room, &needed) || !at[0]) return false;
    at[room / sizeof(wchar_t)] = L'\0';
    length += 1 + std::wcslen(at);
    return true;
}

}  // namespace

// In session 2 on the usual interactive desktop the result is
// Local\Nubelo.Listing.2.WinSta0.Default.
std::wstring ListingSectionName() {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) return {};
    constexpr size_t kCapacity = 600;
    wchar_t name[kCapacity] = L"Local\\Nubelo.Listing.";
    size_t length = std::wcslen(name);
    for (const char c : IntegerText(session)) name[length++] = static_cast<wchar_t>(c);
    // A kernel object's name may hold anything but a backslash after its
    // namespace; window station and desktop names hold none.
    if (!AppendObjectName(name, kCapacity, length, ::GetProcessWindowStation()) ||
        !AppendObjectName(name, kCapacity, length, ::GetThreadDesktop(::GetCurrentThreadId())))
        return {};
    return std::wstring(name, length);
}

std::unique_ptr<SharedSection> MapListingSection(const std::wstring& name, size_t size, bool create) {
    if (name.empty() || size == 0) return nullptr;
    unique_kernel mapping(create ? ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                        static_cast<DWORD>(size), name.c_str())
                                 : ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str()));
    if (!mapping) return nullptr;
    // Creating a name that exists succeeds and opens the existing section; only the last error
    // tells the two apart, so it is read before another system call can change it.
    const bool created = create && ::GetLastError() != ERROR_ALREADY_EXISTS;
    unique_view view(::MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
    if (!view) return nullptr;
    MEMORY_BASIC_INFORMATION region{};
    // RegionSize counts whole pages, so a 5000-byte view reports 8192 with 4 KB pages. A shorter
    // region is refused because Within trusts size as its bound.
    if (::VirtualQuery(view.get(), &region, sizeof region) < sizeof region || region.RegionSize < size)
        return nullptr;
    return std::make_unique<MappedSection>(std::move(mapping), std::move(view), size, created);
}

std::unique_ptr<SharedSection> Win32Desktop::OpenListingSection(size_t size) {
    return MapListingSection(ListingSectionName(), size, true);
}

uint32_t Win32Desktop::ProcessId() { return ::GetCurrentProcessId(); }

uint32_t Win32Desktop::WindowProcessId(WindowHandle h) {
    DWORD process = 0;
    // A thread id of 0 means the window does not exist, and the process id is then reported as 0.
    return ::GetWindowThreadProcessId(ToHwnd(h), &process) ? process : 0;
}

}  // namespace nubelo::win32
