// The desktop's clock, the user's last input and the journal's files.
#include <windows.h>

#include <string>

#include "platform/win32/journal_files.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_desktop.h"

namespace nubelo::win32 {
namespace {

// Every other process may read, append and rename while we hold a file:
// nobody waits on anybody for sharing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Keeps its files in one folder: the current log, one older log and a separate lock file, so
// renaming a log never moves the lock. ReadEnd, Append and Rotate do not look at locked_; a caller
// that needs them undisturbed takes TryLock first.
class UserJournalFiles final : public JournalFiles {
public:
    explicit UserJournalFiles(std::wstring folder) : folder_(std::move(folder)) {}
    ~UserJournalFiles() override { Unlock(); }

    Lock TryLock() override {
        // Locks do not nest: a second exclusive lock on the same byte would fail even through our
        // own handle, so the flag answers instead, and one Unlock ends it.
        if (locked_) return Lock::Taken;
        if (!lock_) {
            ::CreateDirectoryW(folder_.c_str(), nullptr);  // there already, mostly
            // The handle outlives Unlock and serves later attempts. Opening it succeeds while
            // another process has it open too; the byte lock below decides who goes first.
            lock_.reset(::CreateFileW(Path(L"journal.lock").c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!lock_) return Lock::Unavailable;
        }
        // Zeroed, this means offset 0, so the lock covers the file's first byte, which need not
        // exist. Unlock must name the same range.
        OVERLAPPED at{};
        if (::LockFileEx(lock_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            locked_ = true;
            return Lock::Taken;
        }
        const DWORD error = ::GetLastError();
        // Held means somebody else has the byte and a later try may succeed; any other error means
        // that locking does not work here.
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Lock::Held : Lock::Unavailable;
    }

    void Unlock() override {
        if (!locked_) return;
        OVERLAPPED at{};
        ::UnlockFileEx(lock_.get(), 0, 1, 0, &at);
        locked_ = false;
    }

    Read ReadEnd(int generation, size_t maxBytes, std::string& bytes, bool& whole) override {
        bytes.clear();
        whole = true;
        unique_file file(::CreateFileW(Generation(generation).c_str(), GENERIC_READ, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = ::GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::Missing : Read::Failed;
        }
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return Read::Failed;
        const uint64_t total = uint64_t(size.QuadPart);
        // With 1000 bytes in the file and maxBytes 300, whole is false and reading starts at 700,
        // which may be the middle of a line.
        whole = total <= maxBytes;
        const uint64_t count = whole ? total : maxBytes;
        LARGE_INTEGER from{};
        from.QuadPart = LONGLONG(total - count);
        if (!::SetFilePointerEx(file.get(), from, nullptr, FILE_BEGIN)) return Read::Failed;
        bytes.resize(size_t(count));
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD got = 0;
            const DWORD ask = DWORD(std::min<size_t>(bytes.size() - done, 1u << 20));
            if (!::ReadFile(file.get(), bytes.data() + done, ask, &got, nullptr)) return Read::Failed;
            // The bytes read so far still count as Done, and whole keeps its value from the size
            // read earlier.
            if (got == 0) break;  // cut short meanwhile
            done += got;
        }
        bytes.resize(done);
        return Read::Done;
    }

    bool Append(std::string_view bytes) override {
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        // Append access without general write access puts each write at the file's current end,
        // even when other processes append too. Opening afresh on each call means that the first
        // Append after Rotate creates a new log.
        unique_file file(::CreateFileW(Generation(0).c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD written = 0;
        return ::WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    bool Rotate() override {
        // Replaces the older log, so at most two generations exist. Fails when there is no current
        // log.
        return ::MoveFileExW(Generation(0).c_str(), Generation(1).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }

    uint64_t MonotonicMs() override { return ::GetTickCount64(); }
    // A negative wait becomes 0; cast to DWORD it would last for weeks.
    void Sleep(int milliseconds) override { ::Sleep(milliseconds > 0 ? DWORD(milliseconds) : 0); }

private:
    std::wstring Path(const wchar_t* name) const { return folder_ + L"\\" + name; }
    std::wstring Generation(int generation) const {
        return Path(generation == 0 ? L"journal.log" : L"journal.old.log");
    }

    std::wstring folder_;
    unique_file lock_;
    bool locked_ = false;
};

}  // namespace

std::u16string UserJournalFolder() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), DWORD(folder.size()));
    // On success the length excludes the final NUL; when the buffer is too small it is the size
    // needed, NUL included, hence the second call.
    if (length > folder.size()) {
        folder.resize(length);
        length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), length);
    }
    // An unset variable (0), or one that grew again between the calls, leaves the folder empty.
    folder.resize(length < folder.size() ? length : 0);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.empty()) return {};
    folder += L"\\Nubelo";
    return std::u16string(folder.begin(), folder.end());
}

// Touches no file yet: the folder is created by the first TryLock or Append. Returns nullptr when
// there is no folder to use.
std::unique_ptr<JournalFiles> OpenUserJournal() {
    const std::u16string folder = UserJournalFolder();
    if (folder.empty()) return nullptr;
    return std::make_unique<UserJournalFiles>(std::wstring(folder.begin(), folder.end()));
}

int64_t Win32Desktop::UtcNowMs() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;  // 100 ns since 1601
    // 10000 ticks make a millisecond; the subtraction moves the zero from 1601 to the start of
    // 1970.
    return int64_t(ticks / 10000) - 11644473600000;
}

std::optional<uint32_t> Win32Desktop::LastInputTick() {
    LASTINPUTINFO info{sizeof info, 0};
    if (!::GetLastInputInfo(&info)) return std::nullopt;
    // A 32-bit millisecond count that wraps after about 49.7 days: compare it by unsigned 32-bit
    // subtraction, not directly with the 64-bit MonotonicMs.
    return uint32_t(info.dwTime);
}

std::unique_ptr<JournalFiles> Win32Desktop::OpenJournal() { return OpenUserJournal(); }

}  // namespace nubelo::win32
