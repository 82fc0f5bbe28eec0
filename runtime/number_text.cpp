/*
 * Converts numbers to and from text, using FormatSettings.DecimalSeparator for the decimal point.
 * Parsing trims leading and trailing bytes up to the blank, must use up all the rest, and works in
 * the C locale through std::from_chars. The Try functions return false on bad text; the others
 * raise EConvertError quoting the text as given.
 */
#include "runtime/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/convert_error.h"
#include "runtime/format_settings.h"

namespace runtime {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Formats through double, so long double precision beyond double is lost. It keeps 15 significant
// digits and rewrites the exponent with no plus sign or leading zeros: 1e20 becomes "1E20", and
// 1.5e-7 becomes "1.5E-7".
std::string FloatToStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::general, 15);
  // If to_chars fails, raw is empty and so is the result.
  std::string raw(buffer, error == std::errc{} ? end : buffer);
  std::string text;
  std::size_t exponent = raw.find('e');
  std::string mantissa = raw.substr(0, exponent);
  for (char& c : mantissa)
    if (c == '.') c = FormatSettings.DecimalSeparator;
  text = mantissa;
  if (exponent != std::string::npos) {
    std::string digits = raw.substr(exponent + 1);
    bool negative = digits.front() == '-';
    // Drops the sign that to_chars always writes after 'e'.
    digits.erase(0, 1);
    digits.erase(0, digits.find_first_not_of('0'));
    text += negative ? "E-" : "E";
    text += digits;
  }
  return text;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
  text = TrimBlanks(text);
  // from_chars refuses '+', so one leading plus is dropped here and a second is refused. Example:
  // " +42 " gives 42, but "4 2" fails because the blank is not used up.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  int64_t parsed = 0;
  // A value outside int64 gives result_out_of_range, which is reported as failure.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

int32_t StrToInt(std::string_view text) {
  int64_t value = 0;
  // Parsing as int64 first lets "3000000000" fail with the same message as text that is not a
  // number.
  if (!TryStrToInt64(text, value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

int64_t StrToInt64(std::string_view text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

// Rebuilds the text in the C locale's form before from_chars: with ',' as DecimalSeparator,
// "-1,5e3" becomes "-1.5e3", which is -1500. Thousand separators are refused.
bool TryStrToFloat(std::string_view text, long double& value) {
  text = TrimBlanks(text);
  std::string plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++digits;
  if (i < text.size() && text[i] == FormatSettings.DecimalSeparator) {
    plain += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++digits;
  }
  // At least one mantissa digit on either side of the point is needed: ".5" and "5." parse, "."
  // does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++exponent_digits;
    // An 'E' must be followed by digits, so "1E" and "1E+" fail.
    if (exponent_digits == 0) return false;
  }
  if (i != text.size()) return false;
  // plain holds at least one digit here, so front() is valid; the '+' is dropped because
  // from_chars refuses it.
  if (plain.front() == '+') plain.erase(0, 1);
  long double parsed = 0;
  auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
  // Out-of-range values such as "1E99999" are reported as failure.
  if (error != std::errc{} || end != plain.data() + plain.size()) return false;
  value = parsed;
  return true;
}

long double StrToFloat(std::string_view text) {
  long double value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

}  // namespace runtime
