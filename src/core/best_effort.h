// Best-effort steps: the load, the layout, the placement and the listing each
// run a sequence of steps where one that fails is skipped and the next runs.
// No exception leaves a step.
#pragma once

namespace nubelo {

template <class F>
void BestEffort(F&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace nubelo
