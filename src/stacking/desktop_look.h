// The periodic re-stack's cheap look at the desktop.
//
// A walk reads the title of every top-level window of every process: with a
// few hundred windows that is most of what a shown popup costs, ten times a
// second. Between walks the column can only change where windows come or go,
// or where a window's title is the tag or is about to become it. So a look
// asks for the list of handles in one request, compares it as a set with what
// the thread last met, and reads titles only where the answer can differ:
//   - handles it has not met before (a handle that left the list and came
//     back is met anew: it may name another window now);
//   - handles met less than kYoungWindowMs ago, at every look, since a new
//     popup writes its tag some 100 to 200 ms after its window exists;
//   - the windows of the column as last listed, which may have closed, been
//     renamed or changed their tag;
//   - every other handle on a schedule of its own: one met less than
//     kRecentWindowMs ago once every kRecentRereadMs, any older one once
//     every kOldRereadMs.
// Each window it reads is collected exactly as a walk collects it, so the
// lists it leaves are the ones a walk would have left, except for a window
// that took the tag since its last read. No look reads every title at once:
// each handle's reads fall at its own phase of the period, spread by its
// value, so a steady desktop costs a slice of its titles per look, and the
// thread walks only to list the others at a popup's load, at a closing
// popup's re-stack, and where a look cannot stand in.
//
// How late a window that takes the tag joins the column. The thread's re-
// stack lists it at the first look after the change that falls on one of the
// handle's reads; with a re-stack every 100 ms that is:
//   - a window that the thread first met less than kRecentWindowMs before it
//     took the tag (new windows, popups loading): less than 1 s later, and
//     at the very next look while it is younger than kYoungWindowMs;
//   - any older window: less than 10 s later.
// Looks further apart than 100 ms add their extra gap to these bounds. A
// handle that leaves and comes back between two looks of the thread is taken
// for the window it named before, and joins within the same bounds.
#pragma once

#include <cstdint>

#include "platform/desktop.h"
#include "stacking/column_lists.h"

namespace nubelo {

inline constexpr uint64_t kYoungWindowMs = 1000;
inline constexpr uint64_t kRecentWindowMs = 10000;
// One re-stack period short of the bounds, so that the read falls in time
// when looks come every 100 ms.
inline constexpr uint64_t kRecentRereadMs = 900;
inline constexpr uint64_t kOldRereadMs = 9900;

// Whether a look at nowMs reads the title of h, a window met first at
// firstSeenMs, when the thread last met every window at lastSeenMs. A clock
// that went back reads every title.
bool ScheduledRead(WindowHandle h, uint64_t firstSeenMs, uint64_t lastSeenMs, uint64_t nowMs);

// Relists the popups (strWindow, WindowCount, EnumIndex; strArray emptied) as
// a walk at nowMs would, within the bounds above. False, with every list left
// as it was, when a look cannot stand in for a walk: the thread has not met
// every window yet (no walk, or the last one was cut short), or no list of
// handles is to be had. The caller then walks.
bool LookAtDesktop(ColumnLists& lists, Desktop& desktop, uint64_t nowMs);

// How many popups stand in the column, counted as CountTaggedWindows counts
// them (windows whose title is a whole identity tag), from a listing into
// lists made at nowMs: a cheap look where it can stand in, a walk otherwise.
// For a caller that only needs the count, such as a notification waiting for
// room: lists are its own, not a popup's.
int32_t CountColumnPopups(ColumnLists& lists, Desktop& desktop, uint64_t nowMs);

}  // namespace nubelo
