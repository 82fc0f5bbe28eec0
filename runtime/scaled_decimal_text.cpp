/*
 * Splits the decimal digits of a scaled integer `scale` places from the right, padding with
 * leading zeros when there are fewer digits, then trims trailing fractional zeros.
 */
#include "runtime/scaled_decimal_text.h"

namespace runtime {

std::string ScaledDecimalText(int64_t value, int scale, char separator) {
  if (value == 0) return "0";
  std::string text = std::to_string(value);
  if (scale <= 0) return text;
  bool negative = value < 0;
  if (negative) text.erase(0, 1);
  auto places = static_cast<std::size_t>(scale);
  std::string integer_part = "0";
  std::string fraction;
  if (text.size() > places) {
    integer_part = text.substr(0, text.size() - places);
    fraction = text.substr(text.size() - places);
  } else {
    fraction = std::string(places - text.size(), '0') + text;
  }
  std::string result(negative ? 1 : 0, '-');
  result += integer_part;
  result += separator;
  result += fraction;
  // Stops at the first nonzero digit, or removes the bare separator: (2, 100) goes 1.00, 1.0, 1.
  // and ends as 1.
  while (result.back() == '0') {
    result.pop_back();
    if (result.back() == separator) {
      result.pop_back();
      break;
    }
  }
  return result;
}

}  // namespace runtime
