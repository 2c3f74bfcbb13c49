// The slide-in: 100 twips up every 25 ms until the popup reaches its slot.
// The rule compares exact values: the window keeps whole pixels, and the top
// it reports after each step carries that snapping into the next one.
#pragma once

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

}  // namespace nubelo
