#pragma once
// BCD values and scaled 64-bit integers.
#include <cstdint>

#include "runtime/bcd.h"

namespace dbclient {

// `bcd` becomes precision 32 with the digits of |value| (right-aligned), the
// sign of `value` and `scale` decimal places, so it stands for
// value / 10^scale. False, with `bcd` unchanged, for a scale outside 0 to 32.
bool Int64ToBcdScaled(int scale, runtime::TBcd& bcd, int64_t value);
// `value` receives the digits as a signed integer and `scale` the decimal
// places. Precision 0 gives 0 (scale untouched), a special value 0 (scale
// set). False, with `value` unchanged, when the digits do not fit 64 bits or
// the precision exceeds 64.
bool BcdToInt64Scaled(const runtime::TBcd& bcd, int64_t& value, int& scale);

}  // namespace dbclient
