#pragma once
// Rounding in 80-bit extended precision.
namespace dbclient {

// With `decimals` from 0 to 18: the integer part of `value` plus its
// fraction times 10^decimals rounded to the nearest integer (a half to the
// even neighbour) and divided back, so (2, 0.125) gives 0.12, (1, 0.35L)
// 0.4 and (0, 3.5) gives 3 (the fraction 0.5 alone rounds to the even 0).
// With `decimals` from -18 to -1: the whole value rounded to a multiple of
// 10^-decimals, a half to the even multiple: (-2, 1250) gives 1200.
// Other counts raise std::out_of_range.
long double RoundToDecimals(int decimals, long double value);

}  // namespace dbclient
