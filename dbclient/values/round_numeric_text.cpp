/*
 * Checks and rounds decimal text digit by digit: IsNumericText validates the shape, and
 * RoundNumericText strips the minus sign, cuts the decimals, carries a round-up leftward through
 * the digits and puts the sign back.
 */
#include "dbclient/values/round_numeric_text.h"

#include "runtime/convert_error.h"
#include "runtime/format_settings.h"

namespace dbclient {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsNumericText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t first_digit = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  // At least one digit must precede the separator, so ".5" and "-" are rejected; "3." with no
  // decimals is accepted.
  if (i == first_digit) return false;
  if (i < text.size() && text[i] == runtime::FormatSettings.DecimalSeparator) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  return i == text.size();
}

std::string RoundNumericText(std::string_view text, int decimals) {
  if (!IsNumericText(text)) throw runtime::EConvertError("'" + std::string(text) + "' is not a valid number");
  const char separator = runtime::FormatSettings.DecimalSeparator;
  bool negative = text.front() == '-';
  std::string digits(negative ? text.substr(1) : text);
  std::size_t point = digits.find(separator);
  if (decimals < 0) decimals = 0;
  auto kept = static_cast<std::size_t>(decimals);
  // Text without a separator or with no more decimals than asked is returned as given.
  if (point == std::string::npos || kept >= digits.size() - point - 1) return std::string(text);

  // Only the first dropped digit decides: "1.2049" to 2 drops "4" and gives "1.20", its trailing
  // zero kept.
  char dropped = digits[point + 1 + kept];
  digits.resize(point + 1 + kept);
  if (dropped >= '5') {
    std::size_t i = digits.size();
    bool carry = true;
    while (carry && i > 0) {
      --i;
      // The separator and a "+" sign are stepped over by the carry.
      if (digits[i] == separator || !IsDigit(digits[i])) continue;
      // "9.96" to 1 keeps "9.9"; the carry turns both nines to "0", then a "1" is inserted, giving
      // "10.0", which the trimming below reduces to "10".
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        carry = false;
      }
    }
    // A "-" was removed before, so only a "+" can stand before the digits.
    std::size_t digit_start = (digits.front() == '+') ? 1 : 0;
    if (carry) digits.insert(digit_start, 1, '1');
    point = digits.find(separator);
    while (digits.size() > point + 1 && digits.back() == '0') digits.pop_back();
  }
  // Removes a separator left with no decimals, as when rounding to 0 places.
  if (digits.back() == separator) digits.pop_back();
  return negative ? "-" + digits : digits;
}

}  // namespace dbclient
