// The latest periodic listing of the popups made by any thread of a process,
// for its other threads to share within a re-stack period, as the popups of
// one thread share their thread's listing; and the process's part in the
// listing that the processes of the desktop share (desktop_listing.h). Each
// thread still holds its own lists (ColumnLists); what it takes from here is
// a copy. Threads of the process meet here and nowhere else, so it holds a
// lock of its own, taken only to copy in or out: nothing waits on the window
// system or on another process under it. The platform supplies the lock (the
// system's own in the DLL), so that the DLL carries no threads library for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "stacking/column_lists.h"
#include "stacking/desktop_listing.h"

namespace nubelo {

class ListingLock {
public:
    virtual ~ListingLock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class ProcessListing {
public:
    explicit ProcessListing(std::unique_ptr<ListingLock> lock) : lock_(std::move(lock)) {}

    using Listing = ListingCopy;

    void Publish(Listing listing) {
        const Held held(*lock_);
        latest_ = std::move(listing);
        held_ = true;
    }

    // A popup of the process is closing: the listings made so far still hold
    // it, and would make another thread count it. The process also gives up
    // listing for the desktop: it may be its last popup.
    void Withdraw() {
        const Held held(*lock_);
        held_ = false;
        verified_ = {};
        if (desktop_) desktop_->Release();
    }

    // The desktop's listing (DesktopListing::Take and Publish), the section
    // opened through the first desktop that asks. Under the process's lock,
    // so that its threads never write the section at the same time.
    bool TakeFromDesktop(Desktop& desktop, uint64_t nowMs, std::vector<WindowHandle>& handles,
                         uint32_t& publisher) {
        const Held held(*lock_);
        return DesktopOf(desktop).Take(nowMs, handles, &publisher);
    }
    // A thread of the process read the windows of publisher's listing at
    // nowMs and found every one of them tagged, one of them publisher's own.
    void NoteVerified(uint32_t publisher, const std::vector<WindowHandle>& handles, uint64_t nowMs) {
        const Held held(*lock_);
        verified_.publisher = publisher;
        verified_.handles = handles;
        verified_.atMs = nowMs;
    }
    // Whether the listing of publisher that holds these handles, in this
    // order, is the one a thread verified less than withinMs before nowMs.
    bool Verified(uint32_t publisher, const std::vector<WindowHandle>& handles, uint64_t nowMs,
                  uint64_t withinMs) const {
        const Held held(*lock_);
        return publisher != 0 && verified_.publisher == publisher && verified_.handles == handles &&
               nowMs >= verified_.atMs && nowMs - verified_.atMs < withinMs;
    }
    void NoteTakenFromDesktop(Desktop& desktop) {
        const Held held(*lock_);
        DesktopOf(desktop).NoteTaken();
    }
    void PublishToDesktop(Desktop& desktop, uint64_t nowMs, const std::vector<WindowHandle>& handles) {
        const Held held(*lock_);
        DesktopOf(desktop).Publish(nowMs, handles);
    }

    // Copies the latest listing into out when it was made after afterMs and
    // less than withinMs before nowMs; false, leaving out alone, otherwise.
    bool Recent(uint64_t nowMs, uint64_t withinMs, uint64_t afterMs, Listing& out) const {
        const Held held(*lock_);
        if (!held_ || latest_.madeMs <= afterMs || nowMs < latest_.madeMs || nowMs - latest_.madeMs >= withinMs)
            return false;
        out = latest_;
        return true;
    }

private:
    DesktopListing& DesktopOf(Desktop& desktop) {
        if (!desktop_)
            desktop_ = std::make_unique<DesktopListing>(desktop.OpenListingSection(DesktopListing::kSize),
                                                        desktop.ProcessId());
        return *desktop_;
    }

    class Held {
    public:
        explicit Held(ListingLock& lock) : lock_(lock) { lock_.Lock(); }
        ~Held() { lock_.Unlock(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        ListingLock& lock_;
    };

    const std::unique_ptr<ListingLock> lock_;
    bool held_ = false;
    Listing latest_;
    struct {
        uint32_t publisher = 0;
        std::vector<WindowHandle> handles;
        uint64_t atMs = 0;
    } verified_;
    std::unique_ptr<DesktopListing> desktop_;
};

}  // namespace nubelo
