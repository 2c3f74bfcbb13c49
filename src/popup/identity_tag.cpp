#include "popup/identity_tag.h"

#include <cmath>

#include "core/ascii_text.h"
#include "stacking/roster.h"

namespace nubelo {
namespace {

constexpr long long kUnitsPerSecond = 100000;  // five decimals

// The five decimals of the reading, in units of 1e-5 s, within its second.
long long FractionUnits(const LocalTime& now) {
    const float seconds = static_cast<float>(now.secondsSinceMidnight);
    // Exact: a float times 1e5 fits a double's mantissa. Halves go up, as the
    // "#0.00000" format rounds.
    const double units = std::floor(static_cast<double>(seconds) * kUnitsPerSecond + 0.5);
    const long long whole = (now.hour * 3600LL + now.minute * 60LL + now.second) * kUnitsPerSecond;
    const long long fraction = static_cast<long long>(units) - whole;
    if (fraction >= kUnitsPerSecond) return kUnitsPerSecond - 1;  // would carry
    if (fraction < 0) return 0;
    return fraction;
}

}  // namespace

std::u16string IdentityTag(const LocalTime& now) {
    const std::string stamp = IntegerText(now.year % 10000, 4) + '-' + IntegerText(now.month % 100, 2) + '-' +
                              IntegerText(now.day % 100, 2) + ' ' + IntegerText(now.hour % 100, 2) + ':' +
                              IntegerText(now.minute % 100, 2) + ':' + IntegerText(now.second % 100, 2) + '.' +
                              IntegerText(FractionUnits(now), 5);
    return std::u16string(kTagPrefix) + WidenAscii(stamp);
}

}  // namespace nubelo
