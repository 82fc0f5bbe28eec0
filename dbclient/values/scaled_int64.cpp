#include "dbclient/values/scaled_int64.h"

#include <cmath>
#include <limits>

namespace dbclient {

namespace {

// Wide enough for every intermediate value below (the compiler's extension).
__extension__ typedef __int128 Wide;

constexpr Wide kMin = std::numeric_limits<int64_t>::min();
constexpr Wide kMax = std::numeric_limits<int64_t>::max();
// Any 64-bit value divided by 10^20 or more rounds to 0.
constexpr int kLargestDivisorExponent = 20;

}  // namespace

bool RescaleInt64(int64_t value, int from_places, int to_places, int64_t& result) {
  Wide scaled = value;
  int shift = to_places - from_places;
  if (value != 0 && shift > 0) {
    for (; shift > 0; --shift) {
      scaled *= 10;
      if (scaled < kMin || scaled > kMax) return false;
    }
  } else if (shift < 0) {
    Wide divisor = 1;
    for (int i = 0; i < -shift && i < kLargestDivisorExponent; ++i) divisor *= 10;
    const Wide remainder = scaled % divisor;
    scaled /= divisor;
    const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > divisor || (twice == divisor && scaled % 2 != 0)) scaled += value < 0 ? -1 : 1;
  }
  result = static_cast<int64_t>(scaled);
  return true;
}

bool RoundToInt64(long double value, int64_t& result) {
  const long double rounded = std::nearbyint(value);
  // 2^63 is exact in extended precision; every integer below it fits.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!(rounded >= -kLimit && rounded < kLimit)) return false;
  result = static_cast<int64_t>(rounded);
  return true;
}

}  // namespace dbclient
