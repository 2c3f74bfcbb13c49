// The roster's sort: an in-place quicksort without recursion.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/nearest.h"

namespace nubelo {

// Sorts values[0..upperBound] in place (the whole array when upperBound is
// omitted), ascending, or descending when asked. The pending ranges live on
// two fixed stacks of 33 entries; since the larger part always waits, they
// never fill. The sort ends silently, leaving the order it has reached, on
// any failure: an empty array, an upper bound that is no 32-bit integer or
// lies beyond the array, a stack overflow.
template <class T>
void QuickSortVariants(std::vector<T>& values, std::optional<double> upperBound = std::nullopt,
                       bool descending = false) {
    if (values.empty()) return;  // an empty array has no bounds
    const int64_t size = static_cast<int64_t>(values.size());
    double bound = upperBound ? *upperBound : static_cast<double>(size - 1);
    bound = nearest(bound);
    if (!(bound >= INT32_MIN && bound <= INT32_MAX)) return;

    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(bound);
    std::array<int32_t, 33> lows{};
    std::array<int32_t, 33> highs{};
    int16_t sp = 1;  // entry 0 is never used
    lows[1] = lo;
    highs[1] = hi;

    const auto inArray = [size](int64_t k) { return k >= 0 && k < size; };
    const auto stopsScanUp = [descending](const T& v, const T& pivot) {
        return descending ? v <= pivot : v >= pivot;
    };
    const auto stopsScanDown = [descending](const T& v, const T& pivot) {
        return descending ? v >= pivot : v <= pivot;
    };

    for (;;) {
        if (hi > lo) {
            if (!inArray(lo) || !inArray(hi)) return;
            const T pivot = values[hi];
            int32_t i = lo - 1;
            int32_t j = hi;
            do {
                do {
                    ++i;
                    if (i > hi) return;  // only an inconsistent order gets here
                } while (!stopsScanUp(values[i], pivot));
                do {
                    --j;
                } while (j != lo && !stopsScanDown(values[j], pivot));
                std::swap(values[i], values[j]);
            } while (!(j <= i));
            // Undo the exchange made after the scans crossed and put the
            // pivot at i.
            // i, j and hi may coincide, so copy rather than move.
            const T t = values[j];
            values[j] = values[i];
            values[i] = values[hi];
            values[hi] = t;

            ++sp;
            if (sp > 32) return;
            if (i - lo > hi - i) {  // the larger part waits; on a tie, the right
                lows[sp] = lo;
                highs[sp] = i - 1;
                lo = i + 1;
            } else {
                lows[sp] = i + 1;
                highs[sp] = hi;
                hi = i - 1;
            }
        } else {
            lo = lows[sp];
            hi = highs[sp];
            --sp;
            if (sp == 0) return;
        }
    }
}

}  // namespace nubelo
