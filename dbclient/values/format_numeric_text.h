#pragma once
// Display formatting of a number in text form, without binary arithmetic.
//
// A format holds up to three sections separated by ";" (positive, negative,
// zero). Its placeholders are "#", ",", "." and "0"; any other character is
// literal: the prefix before the first placeholder, the suffix after the
// last, and the literal runs right before and right after the ".". The "0"s
// after the "." give the minimum number of decimals, the last placeholder
// the maximum; a "," anywhere groups the integer digits by three with the
// locale's thousands separator. A format without "." shows no decimals.
//
//   #,##0.00 with 1234567.5 gives 1,234,567.50
//   #,##0.00;(#,##0.00) with -1234.5 gives (1,234.50)
//   0.00;-0.00;zero with 0.00 gives zero
//   0.00 EUR with 2.345 gives 2.35 EUR, .00 with 0.5 gives .50
//
// An empty format returns the text unchanged, one of only blanks and ";"
// gives an empty text, one without placeholders gives itself. Text that is
// no number (RoundNumericText) raises runtime::EConvertError.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dbclient {

// A literal part of a format and where it stands.
enum class TLiteralKind : uint8_t { Prefix = 0, BeforePoint = 1, AfterPoint = 2, Suffix = 3 };
struct TLiteral {
  std::string Text;
  TLiteralKind Kind = TLiteralKind::Prefix;
};

// `section_chosen` is false from callers; true formats one section as the
// one that the number's sign chose (its own "-" is then left out).
std::string FormatNumericText(std::string_view format, std::string_view text, bool section_chosen = false);

// Whether the text holds only "0" and the locale's decimal separator.
bool IsZeroText(std::string_view text);

}  // namespace dbclient
