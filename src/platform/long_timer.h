// A periodic timer whose period may exceed what the platform timer can wait
// in one go: the period is reached exactly by chaining waits that each fit.
//
// The owner arms the platform timer with NextWait(), calls Elapsed() each time
// the armed wait has passed, and re-arms when NextWait() has changed. A tick
// is due exactly when the waits since the last tick add up to the period.
#pragma once

#include <algorithm>
#include <cstdint>

namespace nubelo {

class LongTimer {
public:
    // The longest wait of the Win32 timer (USER_TIMER_MAXIMUM), in ms.
    static constexpr uint64_t kPlatformLimitMs = 0x7FFFFFFF;

    explicit LongTimer(uint64_t limitMs = kPlatformLimitMs) : limit_(std::max<uint64_t>(limitMs, 1)) {}

    // Begins a fresh period of periodMs; the first wait is NextWait().
    void Start(uint64_t periodMs) {
        period_ = periodMs;
        remaining_ = periodMs;
        armed_ = std::min(remaining_, limit_);
    }

    // The armed wait has passed. True when that completes the period: the
    // tick is due and the next period begins at once.
    bool Elapsed() {
        remaining_ -= std::min(armed_, remaining_);
        const bool due = remaining_ == 0;
        if (due) remaining_ = period_;
        armed_ = std::min(remaining_, limit_);
        return due;
    }

    // The wait to arm now, never above the platform's limit.
    uint64_t NextWait() const { return armed_; }
    uint64_t Period() const { return period_; }

private:
    uint64_t limit_;
    uint64_t period_ = 0;
    uint64_t remaining_ = 0;
    uint64_t armed_ = 0;
};

}  // namespace nubelo
