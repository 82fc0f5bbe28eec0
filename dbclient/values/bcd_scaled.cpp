/*
 * Converts between runtime::TBcd and a signed 64-bit integer plus a decimal scale, writing or
 * reading the digits one by one through SetBcdDigit and BcdDigit.
 */
#include "dbclient/values/bcd_scaled.h"

#include <string>

namespace dbclient {

namespace {

constexpr int kPrecision = 32;

}  // namespace

bool Int64ToBcdScaled(int scale, runtime::TBcd& bcd, int64_t value) {
  if (scale < 0 || scale > kPrecision) return false;
  // Negating in unsigned arithmetic keeps the most negative int64 valid: its magnitude becomes
  // 9223372036854775808.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  runtime::TBcd result;
  result.Precision = kPrecision;
  result.SignSpecialPlaces = static_cast<uint8_t>(scale | (value < 0 ? runtime::kBcdNegative : 0));
  // The digits are right-aligned: 1234 has 4 digits and fills positions 28 to 31. At most 20
  // digits exist, so first is never below 12.
  int first = kPrecision - static_cast<int>(digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i)
    runtime::SetBcdDigit(result, first + static_cast<int>(i), digits[i] - '0');
  bcd = result;
  return true;
}

bool BcdToInt64Scaled(const runtime::TBcd& bcd, int64_t& value, int& scale) {
  if (bcd.Precision == 0) {
    value = 0;
    return true;
  }
  if (bcd.Precision > runtime::kMaxBcdDigits) return false;
  scale = bcd.SignSpecialPlaces & runtime::kBcdPlacesMask;
  bool negative = (bcd.SignSpecialPlaces & runtime::kBcdNegative) != 0;
  // A places field at or above kBcdSpecialPlaces marks a special value, read as 0 with the scale
  // still reported.
  if (scale >= runtime::kBcdSpecialPlaces) {
    value = 0;
    return true;
  }
  // A negative value may reach 2^63 in magnitude, a positive one only 2^63 - 1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (int i = 0; i < bcd.Precision; ++i) {
    auto digit = static_cast<uint64_t>(runtime::BcdDigit(bcd, i));
    // The test magnitude <= (limit - digit) / 10 proves magnitude * 10 + digit <= limit before
    // multiplying, so the product never overflows; a digit above 9 is no decimal digit.
    if (digit > 9 || magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // A magnitude of 2^63 negated wraps to the most negative int64.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace dbclient
