// The identity tag: the title every shown popup carries, by which the popups
// of every process find and order one another.
#pragma once

#include <string>

#include "platform/desktop.h"
#include "stacking/roster.h"  // the prefix and kIdentityTagLength

namespace nubelo {

// "Quorvanta Popup yyyy-MM-dd hh:nn:ss.fffff" for one reading of the clock.
// The five digits are the decimals of the seconds since midnight taken as a
// single-precision value and written with five decimals. They never run into
// the next second: a value that rounds up to it (single precision near
// midnight has steps of 1/128 s) writes ".99999", so that text order stays
// creation order.
std::u16string IdentityTag(const LocalTime& now);

}  // namespace nubelo
