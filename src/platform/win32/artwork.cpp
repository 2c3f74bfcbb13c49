#include "platform/win32/artwork.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/artwork_ids.h"
#include "platform/win32/icon_picture.h"
#include "platform/win32/screen.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::win32 {

namespace {

// Each picture once decoded, kept for every later popup of the process: the
// images are stored compressed, and decoding them for every popup made the
// load slower and left the decoder's allocations behind each time. A picture
// never changes once made, so popups of any thread can share it. Kept until
// the module unloads, per size, since the screen's scale can differ later.
class DecodedArtwork {
public:
    PictureRef Find(int id, int width, int height) {
        Lock lock(lock_);
        for (const Entry& e : entries_)
            if (e.id == id && e.width == width && e.height == height) return e.picture;
        return nullptr;
    }
    void Keep(int id, int width, int height, const PictureRef& picture) {
        Lock lock(lock_);
        try {
            entries_.push_back({id, width, height, picture});
        } catch (...) {
            // Not kept: the next popup decodes it again.
        }
    }

private:
    struct Entry {
        int id, width, height;
        PictureRef picture;
    };
    class Lock {
    public:
        explicit Lock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
        ~Lock() { ::ReleaseSRWLockExclusive(&lock_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SRWLOCK& lock_;
    };
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<Entry> entries_;
};
DecodedArtwork decoded;

}  // namespace

PictureRef LoadArtwork(int id) {
    for (const ArtworkResource& art : kArtwork) {
        if (art.id != id) continue;
        const int width = ScaledForScreen(art.width), height = ScaledForScreen(art.height);
        if (PictureRef kept = decoded.Find(id, width, height)) return kept;
        unique_hicon icon(static_cast<HICON>(
            ::LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
        PictureRef picture = MakeIconPicture(std::move(icon));
        if (picture) decoded.Keep(id, width, height, picture);
        return picture;
    }
    return nullptr;
}

PictureRef LoadStockPicture(const std::string& key) {
    for (const ArtworkResource& art : kArtwork)
        if (art.key && key == art.key) return LoadArtwork(art.id);
    return nullptr;
}

}  // namespace nubelo::win32
