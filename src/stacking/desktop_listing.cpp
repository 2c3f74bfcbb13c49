#include "stacking/desktop_listing.h"

#include <algorithm>

namespace nubelo {
namespace {

constexpr size_t kMagicAt = 0, kVersionAt = 4, kSizeAt = 8, kCapacityAt = 12;
constexpr size_t kLeaseAt = 16, kTakenAt = 24, kSequenceAt = 32;
constexpr size_t kListingAt = 40;  // made, count, publisher, check value
constexpr size_t kCheckAt = 56;
static_assert(DesktopListing::kHandlesAt == kCheckAt + 8);

// The fixed part of a listing, as it lies at kListingAt.
struct ListingHead {
    uint64_t madeMs = 0;
    uint32_t count = 0;
    uint32_t publisher = 0;
};
static_assert(sizeof(ListingHead) == 16);

uint64_t Mix(uint64_t hash, const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
    return hash;
}

uint64_t CheckValue(const ListingHead& head, const int64_t* handles, uint32_t count) {
    const uint64_t hash = Mix(0xCBF29CE484222325ull, &head, sizeof head);
    return Mix(hash, handles, count * sizeof(int64_t));
}

uint32_t LeaseOwner(uint64_t lease) { return static_cast<uint32_t>(lease >> 32); }

// Whether the lease is held at nowMs: an owner, and an end that lies ahead
// by no more than a lease lasts (anything further is no lease of ours).
bool LeaseHeld(uint64_t lease, uint64_t nowMs) {
    const auto left = static_cast<int32_t>(static_cast<uint32_t>(lease) - static_cast<uint32_t>(nowMs));
    return LeaseOwner(lease) != 0 && left > 0 && static_cast<uint32_t>(left) <= DesktopListing::kLeaseMs;
}

}  // namespace

DesktopListing::DesktopListing(std::unique_ptr<SharedSection> section, uint32_t processId)
    : section_(std::move(section)), processId_(processId) {
    if (section_ && section_->Size() < kSize) section_.reset();
}

DesktopListing::~DesktopListing() { Release(); }

bool DesktopListing::Usable() {
    if (!section_ || processId_ == 0) return false;
    SharedSection& s = *section_;
    if (s.Created() && s.Load32(kMagicAt) == 0) {
        // The section this process made: give it our header, unless another
        // program has written to it meanwhile. A section found made by
        // another process is never given one: until its maker writes the
        // header, it shares nothing.
        unsigned char header[kSequenceAt + 4];
        s.Read(0, header, sizeof header);
        if (std::any_of(std::begin(header), std::end(header), [](unsigned char b) { return b != 0; }))
            return false;
        s.Store32(kVersionAt, kVersion);
        s.Store32(kSizeAt, static_cast<uint32_t>(kSize));
        s.Store32(kCapacityAt, kCapacity);
        s.Store32(kMagicAt, kMagic);
    }
    return s.Load32(kMagicAt) == kMagic && s.Load32(kVersionAt) == kVersion && s.Load32(kSizeAt) == kSize &&
           s.Load32(kCapacityAt) == kCapacity;
}

bool DesktopListing::Take(uint64_t nowMs, std::vector<WindowHandle>& handles, uint32_t* publisher) {
    handles.clear();
    if (!Usable()) return false;
    SharedSection& s = *section_;
    if (LeaseOwner(s.Load64(kLeaseAt)) == processId_) return false;

    const uint32_t before = s.Load32(kSequenceAt);
    if (before & 1) return false;  // being written, or its writer died writing
    ListingHead head;
    s.Read(kListingAt, &head, sizeof head);
    if (head.count > kCapacity) return false;
    uint64_t check = 0;
    s.Read(kCheckAt, &check, sizeof check);
    int64_t raw[kCapacity];
    s.Read(kHandlesAt, raw, head.count * sizeof(int64_t));
    if (s.Load32(kSequenceAt) != before) return false;  // torn

    if (check != CheckValue(head, raw, head.count) || head.publisher == processId_ || head.madeMs > nowMs ||
        nowMs - head.madeMs >= kFreshMs)
        return false;
    for (uint32_t i = 0; i < head.count; ++i) {
        if (raw[i] == 0 || raw[i] < INT32_MIN || raw[i] > INT32_MAX) return false;
        for (uint32_t j = 0; j < i; ++j)
            if (raw[j] == raw[i]) return false;  // a walk meets each window once
    }
    handles.assign(raw, raw + head.count);
    if (publisher) *publisher = head.publisher;
    return true;
}

void DesktopListing::NoteTaken() {
    if (!Usable()) return;
    const uint64_t taken = section_->Load64(kTakenAt);
    section_->CompareExchange64(kTakenAt, taken, taken + 1);  // a count to watch: a lost one costs nothing
}

bool DesktopListing::Publish(uint64_t nowMs, const std::vector<WindowHandle>& handles) {
    if (!Usable()) return false;
    SharedSection& s = *section_;
    const uint64_t lease = s.Load64(kLeaseAt);
    if (LeaseHeld(lease, nowMs) && LeaseOwner(lease) != processId_) return false;
    const uint64_t renewed = (uint64_t(processId_) << 32) | static_cast<uint32_t>(nowMs + kLeaseMs);
    if (!s.CompareExchange64(kLeaseAt, lease, renewed)) return false;  // another process was quicker

    ListingHead head;
    head.madeMs = nowMs;
    head.publisher = processId_;
    int64_t raw[kCapacity];
    const bool fits = handles.size() <= kCapacity;
    head.count = fits ? static_cast<uint32_t>(handles.size()) : kTooMany;
    const uint32_t count = fits ? head.count : 0;
    for (uint32_t i = 0; i < count; ++i) raw[i] = handles[i];
    const uint64_t check = CheckValue(head, raw, count);
    // A writer that died mid-write left the sequence odd: go on from there.
    const uint32_t writing = s.Load32(kSequenceAt) | 1;
    s.Store32(kSequenceAt, writing);
    s.Write(kListingAt, &head, sizeof head);
    s.Write(kCheckAt, &check, sizeof check);
    s.Write(kHandlesAt, raw, count * sizeof(int64_t));
    s.Store32(kSequenceAt, writing + 1);
    return true;
}

void DesktopListing::Release() {
    if (!Usable()) return;
    const uint64_t lease = section_->Load64(kLeaseAt);
    if (LeaseOwner(lease) == processId_) section_->CompareExchange64(kLeaseAt, lease, 0);
}

DesktopListingState DesktopListing::Inspect(SharedSection& s) {
    DesktopListingState state;
    if (s.Size() < kSize) return state;
    state.magic = s.Load32(kMagicAt);
    state.version = s.Load32(kVersionAt);
    state.size = s.Load32(kSizeAt);
    state.capacity = s.Load32(kCapacityAt);
    const uint64_t lease = s.Load64(kLeaseAt);
    state.leaseOwner = LeaseOwner(lease);
    state.leaseEnd = static_cast<uint32_t>(lease);
    state.taken = s.Load64(kTakenAt);
    state.sequence = s.Load32(kSequenceAt);
    ListingHead head;
    s.Read(kListingAt, &head, sizeof head);
    state.madeMs = head.madeMs;
    state.count = head.count;
    state.publisher = head.publisher;
    return state;
}

}  // namespace nubelo
