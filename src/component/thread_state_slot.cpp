/*
 * Gives each thread its own state on first use, through a heap cell whose pointer sits in a TLS
 * slot and in a shared list. The slot must be opened before any state is asked for.
 * CurrentThreadState makes and records a cell, FreeCallingThreadState undoes that for one thread,
 * and CloseThreadStateSlot empties the list or frees just the caller's cell. One lock guards both
 * the list and the shared listing.
 */
#include "component/thread_state_slot.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "stacking/process_listing.h"

namespace nubelo::component {
namespace {

class SlimListingLock final : public ListingLock {
public:
    void Lock() override { AcquireSRWLockExclusive(&lock_); }
    void Unlock() override { ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

DWORD g_slot = TLS_OUT_OF_INDEXES;

// Every live cell, so that unloading the module can free those of threads
// that are still running. Touched only at a thread's first use and at its end.
SRWLOCK g_cellsLock = SRWLOCK_INIT;
std::vector<ThreadStatePtr*> g_cells;

class CellsGuard {
public:
    CellsGuard() { AcquireSRWLockExclusive(&g_cellsLock); }
    ~CellsGuard() { ReleaseSRWLockExclusive(&g_cellsLock); }
    CellsGuard(const CellsGuard&) = delete;
    CellsGuard& operator=(const CellsGuard&) = delete;
};

// The one listing that every thread of the process shares: made at the first
// thread's first use, let go when the module unloads.
std::shared_ptr<ProcessListing> g_listing;

std::shared_ptr<ProcessListing> ProcessWideListing() {
    CellsGuard guard;
    if (!g_listing) g_listing = std::make_shared<ProcessListing>(std::make_unique<SlimListingLock>());
    return g_listing;
}

ThreadStatePtr* CallingThreadCell() {
    if (g_slot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<ThreadStatePtr*>(TlsGetValue(g_slot));
}

// Takes the lock itself, and SRW locks are not recursive, so it must not be called with a
// CellsGuard alive.
void Forget(ThreadStatePtr* cell) {
    CellsGuard guard;
    g_cells.erase(std::remove(g_cells.begin(), g_cells.end(), cell), g_cells.end());
}

}  // namespace

bool OpenThreadStateSlot() {
    g_slot = TlsAlloc();
    return g_slot != TLS_OUT_OF_INDEXES;
}

bool CallingThreadHasState() { return CallingThreadCell() != nullptr; }

void FreeCallingThreadState() {
    ThreadStatePtr* cell = CallingThreadCell();
    if (!cell) return;
    // Runs while the slot still points at the cell, so a call to CurrentThreadState from here
    // finds this state instead of making a second one.
    if (*cell) (*cell)->EndOfThread();
    TlsSetValue(g_slot, nullptr);
    Forget(cell);
    delete cell;
}

void CloseThreadStateSlot(bool unloading) {
    if (g_slot == TLS_OUT_OF_INDEXES) return;
    if (unloading) {
        std::vector<ThreadStatePtr*> cells;
        {
            CellsGuard guard;
            // The list is emptied under the lock and the cells are deleted after it is released,
            // so no state's destructor runs with the lock held.
            cells.swap(g_cells);
        }
        for (ThreadStatePtr* cell : cells) delete cell;
    } else {
        FreeCallingThreadState();
    }
    {
        CellsGuard guard;
        g_listing.reset();
    }
    TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
}

ThreadStatePtr CurrentThreadState() {
    if (ThreadStatePtr* cell = CallingThreadCell()) return *cell;
    if (g_slot == TLS_OUT_OF_INDEXES) throw std::bad_alloc();

    auto cell = std::make_unique<ThreadStatePtr>(std::make_shared<ThreadState>());
    (*cell)->column.ShareWith(ProcessWideListing());
    {
        CellsGuard guard;
        // Listed before the slot is set: if push_back throws, the unique_ptr frees the cell and
        // the slot never pointed at it.
        g_cells.push_back(cell.get());
    }
    if (!TlsSetValue(g_slot, cell.get())) {
        Forget(cell.get());
        throw std::bad_alloc();
    }
    return *cell.release();
}

}  // namespace nubelo::component
