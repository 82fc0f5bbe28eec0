/*
 * Defines the power-of-ten tables and their lookups; each lookup rejects an exponent outside its
 * table with std::out_of_range, then shifts the exponent to an index.
 */
#include "dbclient/values/number_tables.h"

#include <stdexcept>

namespace dbclient {

// The negative powers are the nearest doubles, not exact values, since tenths have no exact binary
// form.
const std::array<double, 37> PowersOfTen = {
    1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6,
    1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,  1e5,  1e6,  1e7,
    1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17, 1e18};

double PowerOfTen(int exponent) {
  if (exponent < kMinPowerOfTen || exponent > kMaxPowerOfTen)
    throw std::out_of_range("Power of ten out of range: " + std::to_string(exponent));
  // Exponent -18 maps to index 0, 0 to 18, 18 to 36.
  return PowersOfTen[static_cast<std::size_t>(exponent - kMinPowerOfTen)];
}

// 10^18 is the largest power of ten below the int64 maximum of about 9.22 × 10^18.
const std::array<int64_t, 19> IntegerPowersOfTen = {
    1,           10,           100,           1000,           10000,           100000,           1000000,
    10000000,    100000000,    1000000000,    10000000000,    100000000000,    1000000000000,    10000000000000,
    100000000000000, 1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000};

int64_t IntegerPowerOfTen(int exponent) {
  // Negative exponents are rejected, as their powers are no integers.
  if (exponent < 0 || exponent > kMaxPowerOfTen)
    throw std::out_of_range("Power of ten out of range: " + std::to_string(exponent));
  return IntegerPowersOfTen[static_cast<std::size_t>(exponent)];
}

}  // namespace dbclient
