#pragma once
// A binary-coded decimal value: Precision digits, two to a byte (the first
// digit in the high half of Fraction[0]), of which the last `places` are
// decimals. SignSpecialPlaces holds the sign in bit 7 and the places in the
// other seven bits; places of 64 or more mark a special value.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

struct TBcd {
  uint8_t Precision = 0;
  uint8_t SignSpecialPlaces = 0;
  std::array<uint8_t, 32> Fraction{};
};

inline constexpr int kMaxBcdDigits = 64;
inline constexpr uint8_t kBcdNegative = 0x80;
inline constexpr uint8_t kBcdPlacesMask = 0x7F;
inline constexpr uint8_t kBcdSpecialPlaces = 64;

int BcdDigit(const TBcd& value, int index);
void SetBcdDigit(TBcd& value, int index, int digit);

// The number with the locale's decimal separator, without leading integer
// zeros, trailing fractional zeros or a bare separator; zero and special
// values are "0".
std::string BcdToStr(const TBcd& value);
// An optional sign, digits with at most one decimal separator, blanks around;
// at most 64 digits after leading zeros are dropped, at most 63 of them
// decimals. Precision becomes the digit count, the places the digits after
// the separator.
bool TryStrToBcd(std::string_view text, TBcd& value);
// "'<text>' is not a valid BCD value" (EConvertError) when TryStrToBcd fails.
TBcd StrToBcd(std::string_view text);

}  // namespace runtime
