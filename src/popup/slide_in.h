// The slide-in: 100 twips up every 25 ms until the popup reaches its slot.
// The rule compares exact values: the window keeps whole pixels, and the top
// it reports after each step carries that snapping into the next one.
#pragma once

#include <cmath>
#include <cstdint>

namespace nubelo {

inline constexpr double kSlideStepTwips = 100;

// Whether this tick moves the window up a step (else it finishes at once):
// the step must not overshoot the target.
inline bool SlideTakesStep(double top, int32_t targetTop) {
    return top - kSlideStepTwips >= static_cast<double>(targetTop);
}

// After a step, whether the slide has arrived (then it finishes in the same
// tick) or goes on with the next tick.
inline bool SlideArrived(double topAfterStep, int32_t targetTop) {
    return topAfterStep <= static_cast<double>(targetTop);
}

// Re-stacks by other threads and processes move a sliding popup into its
// slot in their column, and that slot can lie further below TargetTop than
// the slide climbs between two of their re-stacks: a placement that closes
// older popups counts slots of the new popup's own height, so with shorter
// popups below, TargetTop stands above the slot. The slide would then never
// arrive, and the popup would never turn topmost, start its auto-close or let
// its thread re-stack. So a slide ends after at most twice the steps that its
// own height takes, whatever moved it meanwhile.
inline int SlideStepLimit(double heightTwips) {
    const double steps = std::ceil(heightTwips / kSlideStepTwips);
    return steps > 0 && steps < 1e6 ? 2 * static_cast<int>(steps) + 2 : 2;
}

}  // namespace nubelo
