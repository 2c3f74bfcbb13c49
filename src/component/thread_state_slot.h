// The per-thread state of every thread that uses the component.
//
// Each thread's state lives in a heap cell reached through one TLS slot. It
// is made on the thread's first use and freed when the thread ends (or when
// the module is unloaded), so a thread that never touches the component costs
// nothing. A C++ thread_local would not do: its destructors would run from
// code that may already have been unloaded when the thread exits.
#pragma once

#include "popup/thread_state.h"

namespace nubelo::component {

// DLL_PROCESS_ATTACH: takes the TLS slot. False when none is left.
bool OpenThreadStateSlot();
// Whether the calling thread has used the component (and may own popups).
bool CallingThreadHasState();
// DLL_THREAD_DETACH: frees the calling thread's state, if it has one.
void FreeCallingThreadState();
// DLL_PROCESS_DETACH. On FreeLibrary (unloading true) every thread's state is
// freed, since no code of the module runs afterwards; at process exit only the
// calling thread's, the others having been stopped mid-flight.
void CloseThreadStateSlot(bool unloading);

// The calling thread's state, made with the initial values on first use.
// Throws std::bad_alloc when it cannot be made.
ThreadStatePtr CurrentThreadState();

}  // namespace nubelo::component
