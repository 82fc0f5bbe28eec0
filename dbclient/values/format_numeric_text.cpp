/*
 * Formats numeric text for display without binary arithmetic. FormatNumericText chooses a section
 * by the number's first character, recursing once with section_chosen set. It then takes the
 * format's shape (literal runs, point position, decimal bounds) from ShapeOf and pads or rounds
 * the decimals with PadDecimals and RoundNumericText. Literals are placed around the separator,
 * thousands grouped, and prefix and suffix attached. The decimal and thousands separators are read
 * from runtime::FormatSettings at each call.
 */
#include "dbclient/values/format_numeric_text.h"

#include <algorithm>

#include "dbclient/values/round_numeric_text.h"
#include "runtime/convert_error.h"
#include "runtime/format_settings.h"

namespace dbclient {

namespace {

// Caps the zeros that one padding adds.
constexpr std::size_t kMaxPaddedZeros = 18;

bool IsPlaceholder(char c) { return c == '#' || c == ',' || c == '.' || c == '0'; }

// The section of a format with sections that the number's first character
// chooses.
std::string_view ChooseSection(std::string_view format, std::string_view text) {
  // Only called when the format holds a ";". For "0.00;-0.00;zero" the sections are "0.00",
  // "-0.00" and "zero".
  std::size_t first_break = format.find(';');
  std::string_view positive = format.substr(0, first_break);
  std::string_view rest = format.substr(first_break + 1);
  std::size_t second_break = rest.find(';');
  std::string_view negative = rest.substr(0, second_break);
  char first = text.front();
  // A leading "+" or a nonzero digit picks the positive section.
  if (first == '+' || (first >= '1' && first <= '9')) return positive;
  if (first == '0') {
    // The zero section is used only when a third section exists and the text is all zeros, so
    // "0.00" gives "zero" but "0.5" goes to the positive section.
    if (second_break != std::string_view::npos && IsZeroText(text)) return rest.substr(second_break + 1);
    return positive;
  }
  // Any other first character, in practice "-", picks the negative section.
  return negative;
}

// The literal parts and decimal counts of a one-section format.
struct TFormatShape {
  std::vector<TLiteral> literals;
  std::size_t point = 0;  // 1-based position of the first ".", 0 when none
  int min_decimals = 0;
  int max_decimals = 0;

  const std::string* Literal(TLiteralKind kind) const {
    for (const TLiteral& literal : literals)
      if (literal.Kind == kind) return &literal.Text;
    return nullptr;
  }
};

// The scans for the first and last placeholder stop only because the caller has checked that the
// format holds one.
TFormatShape ShapeOf(std::string_view format) {
  TFormatShape shape;
  std::size_t first = 0;
  while (!IsPlaceholder(format[first])) ++first;
  std::size_t last = format.size() - 1;
  while (!IsPlaceholder(format[last])) --last;
  // Characters before the first placeholder form the prefix; characters after the last form the
  // suffix.
  if (format.size() > 1 && first > 0) shape.literals.push_back({std::string(format.substr(0, first)), TLiteralKind::Prefix});
  if (last + 1 < format.size()) shape.literals.push_back({std::string(format.substr(last + 1)), TLiteralKind::Suffix});

  std::size_t point = format.find('.');
  if (point == std::string_view::npos) return shape;
  shape.point = point + 1;

  // The literal run directly before the "." becomes BeforePoint only when it does not start the
  // format: in "0 x.00" it is " x".
  std::size_t run_start = point;
  while (run_start > 0 && !IsPlaceholder(format[run_start - 1])) --run_start;
  if (run_start < point && run_start >= 1)
    shape.literals.push_back({std::string(format.substr(run_start, point - run_start)), TLiteralKind::BeforePoint});

  std::size_t run_end = point + 1;
  while (run_end < format.size() && !IsPlaceholder(format[run_end])) ++run_end;
  // The run directly after the "." is kept only when at least two characters follow it: "0.x00"
  // gives "x".
  if (run_end > point + 1 && run_end < format.size() - 1)
    shape.literals.push_back({std::string(format.substr(point + 1, run_end - point - 1)), TLiteralKind::AfterPoint});

  // The last "0" after the point sets the minimum, less the literal characters before it: in
  // "#,##0.00" the point is at index 5 and the last "0" at index 7, so the minimum is 2.
  for (std::size_t i = format.size(); i-- > point + 1;) {
    if (format[i] != '0') continue;
    int count = static_cast<int>(i - point);
    for (std::size_t j = point + 1; j < i; ++j)
      if (!IsPlaceholder(format[j])) --count;
    shape.min_decimals = std::max(count, 0);
    break;
  }
  // The maximum counts every character from the point to the last placeholder, literals included.
  shape.max_decimals = last > point ? static_cast<int>(last - point) : 0;
  return shape;
}

std::size_t DecimalCount(const std::string& text, std::size_t separator_at) {
  return separator_at == std::string::npos ? 0 : text.size() - separator_at - 1;
}

// Pads to the minimum decimals: the separator first when missing, then at
// most 18 zeros.
void PadDecimals(std::string& text, int min_decimals, char separator) {
  // "2" with a minimum of 2 becomes "2." and then "2.00".
  if (min_decimals <= 0) return;
  std::size_t at = text.find(separator);
  if (at == std::string::npos) {
    text += separator;
    at = text.size() - 1;
  }
  std::size_t have = DecimalCount(text, at);
  auto want = static_cast<std::size_t>(min_decimals);
  if (have < want) text.append(std::min(want - have, kMaxPaddedZeros), '0');
}

void GroupThousands(std::string& text, char thousands) {
  // Skips a sign, finds the end of the integer digits and inserts from the right, so offsets still
  // to be used stay valid: "1234567.5" gets separators at offsets 4 and 1, giving "1,234,567.5".
  std::size_t start = (text.front() == '+' || text.front() == '-') ? 1 : 0;
  std::size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  for (std::size_t at = end; at > start + 3;) {
    at -= 3;
    text.insert(at, 1, thousands);
  }
}

}  // namespace

// An empty text also counts as zero.
bool IsZeroText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '0' || c == runtime::FormatSettings.DecimalSeparator; });
}

std::string FormatNumericText(std::string_view format, std::string_view text, bool section_chosen) {
  // Empty text gives an empty result before any check.
  if (text.empty()) return "";
  if (!IsNumericText(text)) throw runtime::EConvertError("'" + std::string(text) + "' is not a valid number");
  if (!section_chosen && format.find(';') != std::string_view::npos)
    return FormatNumericText(ChooseSection(format, text), text, true);
  if (format.empty()) return std::string(text);
  // Trailing blanks, tabs and ";" are cut off the section.
  std::size_t kept = format.find_last_not_of(" \t;");
  if (kept == std::string_view::npos) return "";
  format = format.substr(0, kept + 1);
  // A format with no placeholder is shown as literal text.
  if (std::none_of(format.begin(), format.end(), IsPlaceholder)) return std::string(format);

  const char separator = runtime::FormatSettings.DecimalSeparator;
  TFormatShape shape = ShapeOf(format);
  std::string result(text);
  // Without a point the number is rounded to an integer: "2.5" gives "3".
  if (shape.point == 0) {
    result = RoundNumericText(result, 0);
  } else {
    // Padding comes first and again after rounding, because rounding can drop trailing zeros:
    // "1.196" with "0.00" rounds to "1.2" and is padded back to "1.20". "2.345" with "0.00" rounds
    // to "2.35".
    PadDecimals(result, shape.min_decimals, separator);
    std::size_t at = result.find(separator);
    if (static_cast<int>(DecimalCount(result, at)) > shape.max_decimals) {
      result = RoundNumericText(result, shape.max_decimals);
      PadDecimals(result, shape.min_decimals, separator);
    }
  }

  // The separator is searched again because rounding and padding may have moved it.
  std::size_t at = result.find(separator);
  // AfterPoint goes in first, behind the separator, so `at` still marks the separator when
  // BeforePoint is inserted before it; without a separator BeforePoint is appended.
  if (const std::string* after = shape.Literal(TLiteralKind::AfterPoint); after && at != std::string::npos)
    result.insert(at + 1, *after);
  if (const std::string* before = shape.Literal(TLiteralKind::BeforePoint)) {
    if (at != std::string::npos)
      result.insert(at, *before);
    else
      result += *before;
  }

  if (format.find(',') != std::string_view::npos) GroupThousands(result, runtime::FormatSettings.ThousandSeparator);

  const std::string* prefix = shape.Literal(TLiteralKind::Prefix);
  std::size_t prefix_length = prefix ? prefix->size() : 0;
  // When the "." is the first placeholder after the prefix, a leading "0" before the separator is
  // dropped: ".00" with "0.5" pads to "0.50" and gives ".50".
  if (shape.point != 0 && shape.point - prefix_length == 1) {
    std::size_t zero = (result.front() == '+' || result.front() == '-') ? 1 : 0;
    if (result.size() > zero + 1 && result[zero] == '0' && result[zero + 1] == separator) result.erase(zero, 1);
  }
  // Drops a separator left with no digits after it.
  if (!result.empty() && result.back() == separator) result.pop_back();
  // A section chosen by sign writes its own signs, so "-1234.5" in "(#,##0.00)" gives
  // "(1,234.50)".
  if (section_chosen && !result.empty() && result.front() == '-') result.erase(0, 1);

  if (const std::string* suffix = shape.Literal(TLiteralKind::Suffix)) result += *suffix;
  return prefix ? *prefix + result : result;
}

}  // namespace dbclient
