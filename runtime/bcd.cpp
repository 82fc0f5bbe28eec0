/*
 * Converts BCD values to and from text and reads or writes their single packed digits. BcdDigit
 * and SetBcdDigit address one half-byte of Fraction by digit index. BcdToStr walks those digits to
 * split them into integer and fractional text. TryStrToBcd checks and normalizes text before
 * filling a fresh value with SetBcdDigit. Both directions use the decimal separator in
 * FormatSettings at the moment of the call, and StrToBcd turns a failed parse into EConvertError.
 */
#include "runtime/bcd.h"

#include "runtime/convert_error.h"
#include "runtime/format_settings.h"

namespace runtime {

int BcdDigit(const TBcd& value, int index) {
  // An even index takes the high half: digit 3 is the low half of Fraction[1].
  uint8_t pair = value.Fraction[static_cast<std::size_t>(index / 2)];
  return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

void SetBcdDigit(TBcd& value, int index, int digit) {
  uint8_t& pair = value.Fraction[static_cast<std::size_t>(index / 2)];
  // Only the addressed half changes; the other digit sharing the byte is kept by the mask.
  if (index % 2 == 0)
    pair = static_cast<uint8_t>((pair & 0x0F) | (digit << 4));
  else
    pair = static_cast<uint8_t>((pair & 0xF0) | digit);
}

std::string BcdToStr(const TBcd& value) {
  int places = value.SignSpecialPlaces & kBcdPlacesMask;
  int precision = value.Precision > kMaxBcdDigits ? kMaxBcdDigits : value.Precision;
  // Precision is clamped to 64 so the loop never reads past the 32 bytes of Fraction; special
  // values and empty values print as zero.
  if (places >= kBcdSpecialPlaces || precision == 0) return "0";
  std::string integer_part;
  std::string fraction;
  for (int i = 0; i < precision; ++i) {
    char digit = static_cast<char>('0' + BcdDigit(value, i));
    // Example: precision 5, places 2 and digits 01234 give integer text "012" and fraction "34".
    if (i < precision - places)
      integer_part += digit;
    else
      fraction += digit;
  }
  // Places above precision mean a value below one: precision 2, places 4 and digits 12 give
  // fraction "0012", that is 0.0012.
  if (places > precision) fraction.insert(0, static_cast<std::size_t>(places - precision), '0');
  // For an all-zero integer, find_first_not_of gives npos and the whole text is erased.
  integer_part.erase(0, integer_part.find_first_not_of('0'));
  // For an all-zero fraction, npos + 1 wraps to 0, so the fraction is emptied.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  // A negative zero also prints as "0" with no sign.
  if (integer_part.empty() && fraction.empty()) return "0";
  std::string text((value.SignSpecialPlaces & kBcdNegative) ? 1 : 0, '-');
  text += integer_part.empty() ? "0" : integer_part;
  if (!fraction.empty()) {
    text += FormatSettings.DecimalSeparator;
    text += fraction;
  }
  return text;
}

// Every byte up to a space is trimmed at both ends, control characters included.
bool TryStrToBcd(std::string_view text, TBcd& value) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string digits;
  // -1 means no separator yet; a second separator fails because places is no longer negative.
  int places = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
      if (places >= 0) ++places;
    } else if (c == FormatSettings.DecimalSeparator && places < 0) {
      places = 0;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  if (places < 0) places = 0;
  std::size_t integer_digits = digits.size() - static_cast<std::size_t>(places);
  std::size_t leading = 0;
  while (leading < integer_digits && digits[leading] == '0') ++leading;
  digits.erase(0, leading);
  // "000" empties here and is kept as one zero, so precision is at least 1.
  if (digits.empty()) digits = "0";
  // The limits apply after trimming, and places of 64 or more would mark a special value.
  if (digits.size() > kMaxBcdDigits || places >= kBcdSpecialPlaces) return false;
  TBcd result;
  result.Precision = static_cast<uint8_t>(digits.size());
  result.SignSpecialPlaces = static_cast<uint8_t>(places | (negative ? kBcdNegative : 0));
  for (std::size_t i = 0; i < digits.size(); ++i) SetBcdDigit(result, static_cast<int>(i), digits[i] - '0');
  // value is written only on success; on any failure it keeps its old content.
  value = result;
  return true;
}

TBcd StrToBcd(std::string_view text) {
  TBcd value;
  if (!TryStrToBcd(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid BCD value");
  return value;
}

}  // namespace runtime
