#pragma once
// Exact arithmetic on scaled 64-bit integers (a number times 10^places).
// A result outside the signed 64-bit range gives false and leaves the output
// untouched; nothing wraps.
#include <cstdint>

namespace dbclient {

// `value` / 10^from_places written with `to_places` places: a multiplication,
// or a division rounded to the nearest, a half to the even neighbour
// (1235 from 3 to 2 places gives 124, 1225 gives 122).
bool RescaleInt64(int64_t value, int from_places, int to_places, int64_t& result);

// `value` rounded to the nearest integer, a half to the even one; false for
// a value outside the 64-bit range and for no number.
bool RoundToInt64(long double value, int64_t& result);

}  // namespace dbclient
