// The long timer: periods beyond the platform timer's longest wait are reached
// exactly by chaining waits that each fit, and the timer keeps its period
// from tick to tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/long_timer.h"

namespace nubelo {
namespace {

// Drives the timer through one period: the waits armed, in order, and on
// which of them the tick came due.
struct PeriodTrace {
    std::vector<uint64_t> waits;
    std::vector<bool> due;
};

PeriodTrace RunOnePeriod(LongTimer& timer) {
    PeriodTrace trace;
    for (int guard = 0; guard < 10000; ++guard) {
        trace.waits.push_back(timer.NextWait());
        const bool due = timer.Elapsed();
        trace.due.push_back(due);
        if (due) break;
    }
    return trace;
}

uint64_t Sum(const std::vector<uint64_t>& values) {
    uint64_t total = 0;
    for (uint64_t v : values) total += v;
    return total;
}

struct ChainCase {
    const char* name;
    uint64_t limit;
    uint64_t period;
    std::vector<uint64_t> waits;  // every wait of one period, in order
};

const uint64_t kMax = LongTimer::kPlatformLimitMs;
const uint64_t kLongest = 2147483647ull * 1000;  // the largest DisplayTimeSeconds, in ms

const ChainCase kChainCases[] = {
    {"a short period is one wait", kMax, 25, {25}},
    {"the platform's longest wait itself is one wait", kMax, kMax, {kMax}},
    {"one millisecond past the limit is two waits", kMax, kMax + 1, {kMax, 1}},
    {"exactly twice the limit is two full waits", kMax, 2 * kMax, {kMax, kMax}},
    {"a small limit chains into a remainder", 10, 35, {10, 10, 10, 5}},
    {"a zero period is due at its first wait", kMax, 0, {0}},
};

TEST(LongTimer, OnePeriod_IsChainedIntoWaitsThatFitAndAddUpExactly) {
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.name);
        LongTimer timer(c.limit);
        timer.Start(c.period);
        const PeriodTrace trace = RunOnePeriod(timer);
        EXPECT_EQ(trace.waits, c.waits) << "the waits of one period are the period cut at the limit";
        ASSERT_FALSE(trace.due.empty());
        EXPECT_TRUE(trace.due.back()) << "the tick comes due at the period's last wait";
        for (size_t i = 0; i + 1 < trace.due.size(); ++i)
            EXPECT_FALSE(trace.due[i]) << "no tick before the period is complete (wait " << i << ")";
    }
}

TEST(LongTimer, LongestAutoClosePeriod_IsReachedExactlyWithoutOverflow) {
    LongTimer timer;
    timer.Start(kLongest);
    const PeriodTrace trace = RunOnePeriod(timer);
    EXPECT_EQ(Sum(trace.waits), kLongest) << "the waits add up to the whole period";
    for (uint64_t wait : trace.waits) EXPECT_LE(wait, kMax) << "no wait exceeds the platform's limit";
    EXPECT_EQ(trace.waits.size(), 1000u) << "(2^31 - 1) s is exactly 1000 full waits of 2^31 - 1 ms";
    EXPECT_EQ(trace.waits.back(), kMax);
}

TEST(LongTimer, AfterATick_TheNextPeriodRepeatsTheSameChain) {
    LongTimer timer(10);
    timer.Start(25);
    const PeriodTrace first = RunOnePeriod(timer);
    const PeriodTrace second = RunOnePeriod(timer);
    EXPECT_EQ(first.waits, second.waits) << "a periodic timer waits the same chain each period";
    EXPECT_EQ(timer.NextWait(), 10u) << "after the tick the first wait of a fresh period is armed";
}

TEST(LongTimer, Restart_DropsWhatWasLeftOfTheOldPeriod) {
    LongTimer timer(10);
    timer.Start(35);
    timer.Elapsed();  // 25 left of the old period
    timer.Start(12);
    const PeriodTrace trace = RunOnePeriod(timer);
    EXPECT_EQ(trace.waits, (std::vector<uint64_t>{10, 2})) << "a restart counts the new period from zero";
}

}  // namespace
}  // namespace nubelo
