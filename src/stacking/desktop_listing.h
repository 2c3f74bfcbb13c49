// The listing of the popups that the processes of one desktop share, so that
// one of them lists the windows each re-stack period and the others read what
// it found.
//
// The section holds fixed-width little-endian integers at fixed offsets, the
// same for 32-bit and 64-bit processes, and no pointers; window handles are
// 64-bit sign-extended values:
//    0 magic            4 version          8 size in bytes    12 capacity
//   16 lease: the lister's process id (high half) and the low 32 bits of the
//      monotonic millisecond count at which its lease runs out (low half)
//   24 how many times a process listed by reading the section, a count for
//      whoever watches
//   32 sequence, odd while the listing is being written   36 reserved, 0
//   40 when the listing was made (monotonic ms)
//   48 handle count    52 the process that published it
//   56 check value over 40..55 and the handles
//   64 the handles, capacity of them
//
// Leasing. One process at a time holds the lease and publishes; taking and
// renewing it is one compare-and-exchange of the lease word, so two
// processes never both hold it. The lister renews it with every listing it
// publishes and gives it up when one of its popups closes or the module
// unloads; a lister that dies or hangs simply stops renewing, and the first
// process that lists after kLeaseMs takes the work over. No process ever
// waits for another: the listing is written inside the sequence (odd before,
// even after), and a reader copies it and compares the sequence before and
// after.
//
// Trust. Another program can make a section under the same name, of any size
// and content, or write into ours. Only the process that made the section
// gives it its header, and a section whose header is not this build's own is
// never written. A reader checks the header, the sequence, the check value,
// the count, the age and every handle, and takes from a listing that passes
// nothing but which windows to read: the caller reads each of them as a walk
// does. Whatever fails costs the reader a listing of its own, never more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/window_values.h"
#include "platform/desktop.h"

namespace nubelo {

// What a section holds, read at one moment without any check of its
// consistency: for tests and tools that watch it.
struct DesktopListingState {
    uint32_t magic = 0, version = 0, size = 0, capacity = 0;
    uint32_t leaseOwner = 0, leaseEnd = 0;
    uint64_t taken = 0;
    uint32_t sequence = 0;
    uint64_t madeMs = 0;
    uint32_t count = 0, publisher = 0;
};

class DesktopListing {
public:
    static constexpr uint32_t kMagic = 0x734C624E;  // "NbLs"
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kCapacity = 64;
    static constexpr size_t kHandlesAt = 64;
    static constexpr size_t kSize = kHandlesAt + 8 * kCapacity;
    // How long a lister's lease lasts after its latest listing.
    static constexpr uint32_t kLeaseMs = 400;
    // How old a listing may be and still stand for a period's own: more than
    // one 100 ms period, so that a reader whose timer ticks just before the
    // lister's still finds the listing of the period before.
    static constexpr uint64_t kFreshMs = 150;
    // How long a reader that read a listing's windows through, and found
    // them the column its publisher stands in, takes the same listing again
    // without reading them: while that publisher lists the same windows, it
    // re-stacks them every period itself.
    static constexpr uint64_t kVerifiedMs = 1000;
    // Published as the count when there are more handles than fit: readers
    // list for themselves.
    static constexpr uint32_t kTooMany = 0xFFFFFFFF;

    // section may be nullptr, or processId 0: then nothing is shared.
    DesktopListing(std::unique_ptr<SharedSection> section, uint32_t processId);
    // Gives up the lease.
    ~DesktopListing();
    DesktopListing(const DesktopListing&) = delete;
    DesktopListing& operator=(const DesktopListing&) = delete;

    // The handles of a listing that another process published less than
    // kFreshMs before nowMs and that passes every check, and the process it
    // names as its publisher. False, handles empty, otherwise, and always
    // while this process holds the lease: the lister lists.
    bool Take(uint64_t nowMs, std::vector<WindowHandle>& handles, uint32_t* publisher = nullptr);
    // Counts a listing taken that served instead of one of this process's
    // own, for whoever watches the section.
    void NoteTaken();
    // Publishes the handles of a listing this process made at nowMs, when it
    // holds the lease or can take it (no lease, or one that has run out or
    // makes no sense); the lease then lasts kLeaseMs from nowMs. False when
    // another process holds the lease or the section is not usable.
    bool Publish(uint64_t nowMs, const std::vector<WindowHandle>& handles);
    // Gives up the lease if this process holds it, so that another process
    // lists from its next period on.
    void Release();

    // The section's state as it reads now; all zeros without a section.
    static DesktopListingState Inspect(SharedSection& section);

private:
    // Whether the header is this build's own; a section that is still all
    // zeros is made so first.
    bool Usable();

    std::unique_ptr<SharedSection> section_;
    uint32_t processId_;
};

}  // namespace nubelo
