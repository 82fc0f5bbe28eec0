#pragma once
// Fixed tables of the number helpers: the powers of ten 10^-18 to 10^18 as
// doubles, 10^0 to 10^18 as 64-bit integers, and the masks of bits 0 to 7.
#include <array>
#include <cstdint>

namespace dbclient {

inline constexpr int kMinPowerOfTen = -18;
inline constexpr int kMaxPowerOfTen = 18;

// Entry e + 18 holds 10^e.
extern const std::array<double, 37> PowersOfTen;
// 10^exponent for an exponent from -18 to 18 (std::out_of_range otherwise).
double PowerOfTen(int exponent);

// Entry e holds 10^e.
extern const std::array<int64_t, 19> IntegerPowersOfTen;
// 10^exponent for an exponent from 0 to 18 (std::out_of_range otherwise).
int64_t IntegerPowerOfTen(int exponent);

inline constexpr std::array<uint8_t, 8> BitMasks = {1, 2, 4, 8, 16, 32, 64, 128};

}  // namespace dbclient
