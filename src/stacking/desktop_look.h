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
//   - handles met less than kYoungWindowMs ago, since a new popup writes its
//     tag some 100 to 200 ms after its window exists;
//   - the windows of the column as last listed, which may have closed, been
//     renamed or changed their tag.
// Each window it reads is collected exactly as a walk collects it, so the
// lists it leaves are the ones a walk would have left. What a look cannot
// see is an old window taking the tag long after it appeared; the walk that
// the thread still makes every kFullWalkEveryMs finds it.
#pragma once

#include <cstdint>

#include "platform/desktop.h"
#include "stacking/column_lists.h"

namespace nubelo {

inline constexpr uint64_t kYoungWindowMs = 1000;
inline constexpr uint64_t kFullWalkEveryMs = 1000;

// Relists the popups (strWindow, WindowCount, EnumIndex; strArray emptied) as
// a walk at nowMs would. False, with every list left as it was, when a look
// cannot vouch for the result: no walk to compare with, the last walk
// kFullWalkEveryMs or longer ago, or no list of handles to be had. The
// caller then walks.
bool LookAtDesktop(ColumnLists& lists, Desktop& desktop, uint64_t nowMs);

// How many popups stand in the column, counted as CountTaggedWindows counts
// them (windows whose title is a whole identity tag), from a listing into
// lists made at nowMs: a cheap look where it can vouch for the result, a walk
// otherwise. For a caller that only needs the count, such as a notification
// waiting for room: lists are its own, not a popup's.
int32_t CountColumnPopups(ColumnLists& lists, Desktop& desktop, uint64_t nowMs);

}  // namespace nubelo
