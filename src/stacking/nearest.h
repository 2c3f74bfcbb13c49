// nearest(v): the integer nearest to v, an exact half going to the even
// neighbour. Worked out here rather than taken from the floating-point
// rounding mode, which a host process may have changed: every popup of every
// process must turn the same values into the same pixels.
#pragma once

#include <cmath>

namespace nubelo {

inline double RoundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    const double below = std::floor(v);
    const double fraction = v - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace nubelo
