// nearest(v): the integer nearest to v, an exact half going to the even
// neighbour (1.5 gives 2, 2.5 gives 2, -0.5 gives -0).
//
// The one rounding rule of the whole component: the column's slots, the
// window's pixel snapping, the artwork's sizes and the transparency alpha all
// go through it. It is worked out with exact operations only (floor, doubling,
// adding one to an integer, comparing), never through the floating-point
// rounding mode, which a host process may have changed on its thread: every
// popup of every process must turn the same values into the same pixels.
#pragma once

#include <cmath>

namespace nubelo {

inline double nearest(double v) {
    if (!std::isfinite(v)) return v;
    const double below = std::floor(v);
    if (below == v) return v;  // already whole: every double from 2^52 on is
    // v lies strictly between below and below + 1, both exact, and so do
    // 2 * v and the doubled midpoint 2 * below + 1: the comparison is exact.
    const double twice = v * 2;
    const double middle = below * 2 + 1;
    if (twice < middle) return below;
    if (twice > middle) return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace nubelo
