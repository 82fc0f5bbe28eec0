// The string and number helpers that take outside text: identifiers,
// patterns, numeric texts and formats, BCD, integer, float and date texts,
// UTF-8.
//
// Input: one selector byte, then fields separated by 0x1F. Each helper
// either answers or, for text that is no number or date, raises the
// run-time's conversion error; the checks hold its answer against the rules
// it promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/text/needs_quoting.h"
#include "dbclient/text/replace_all.h"
#include "dbclient/text/reserved_words.h"
#include "dbclient/text/text_pieces.h"
#include "dbclient/text/text_search.h"
#include "dbclient/values/bcd_scaled.h"
#include "dbclient/values/format_numeric_text.h"
#include "dbclient/values/round_numeric_text.h"
#include "dbclient/values/scaled_int64_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/ascii_case.h"
#include "runtime/bcd.h"
#include "runtime/convert_error.h"
#include "runtime/date_time.h"
#include "runtime/number_text.h"
#include "runtime/utf_text.h"

namespace {

constexpr char kSeparator = '\x1F';

// Letters and digits are plain anywhere, while '#', '$', '%' and '_' are plain only after the
// first character, so "A_1" counts as plain and "_A" does not.
bool IsPlainCharacter(char c, bool first) {
  bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  return letter_or_digit || (!first && (c == '#' || c == '$' || c == '%' || c == '_'));
}

// Builds the expected answer in three steps. An empty name or one that already begins with a quote
// must never be quoted. Any non-plain character or a leading digit must be quoted, so "1ABC" is.
// Otherwise it is quoted exactly when the whole name matches a reserved word, ignoring case.
void CheckNeedsQuoting(const std::string& identifier) {
  bool quoted = dbclient::NeedsQuoting(identifier);
  if (identifier.empty() || identifier.front() == '"') {
    FUZZ_CHECK(!quoted);
    return;
  }
  bool plain = true;
  for (std::size_t i = 0; i < identifier.size(); ++i) plain = plain && IsPlainCharacter(identifier[i], i == 0);
  if (!plain || (identifier[0] >= '0' && identifier[0] <= '9')) {
    FUZZ_CHECK(quoted);
    return;
  }
  bool reserved = false;
  // The whole identifier is compared, so "SELECTX" does not count as reserved even though it
  // begins with a reserved word.
  for (const std::string& word : dbclient::ReservedWords()) reserved = reserved || platform::EqualIgnoringCase(word, identifier);
  FUZZ_CHECK(quoted == reserved);
}

// Counts non-overlapping matches from the left, resuming the search past each one. For text "aaa"
// and pattern "aa" that gives one match, so the result must be 3 + r - 2 long for a replacement of
// length r.
void CheckReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
  std::string result = dbclient::ReplaceAll(text, pattern, replacement);
  std::size_t occurrences = 0;
  // An empty pattern counts zero matches, so the text must come back unchanged.
  if (!pattern.empty())
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size()))
      ++occurrences;
  if (occurrences == 0) {
    FUZZ_CHECK(result == text);
    return;
  }
  // Only the length is checked. The subtraction cannot go below zero because all counted matches
  // fit inside the text.
  FUZZ_CHECK(result.size() == text.size() + occurrences * replacement.size() - occurrences * pattern.size());
}

// Positions are 1-based and 0 or less means not found. The start and count come from signed 16-bit
// input, so either one may be negative.
void CheckPositions(const std::string& text, const std::string& pattern, int start, int count) {
  int found = dbclient::PosFrom(pattern, text, start);
  if (found > 0) {
    FUZZ_CHECK(found >= start && text.compare(static_cast<std::size_t>(found) - 1, pattern.size(), pattern) == 0);
  }
  int ignoring_case = dbclient::PosIgnoringCase(pattern, text);
  if (ignoring_case > 0)
    FUZZ_CHECK(platform::EqualIgnoringCase(text.substr(static_cast<std::size_t>(ignoring_case) - 1, pattern.size()),
                                           pattern));
  std::string piece = dbclient::Substring(text, start, count);
  // A negative count allows no characters, so the piece must then be empty.
  FUZZ_CHECK(piece.size() <= static_cast<std::size_t>(count < 0 ? 0 : count));
  // A start below 1 searches from the first character.
  if (!piece.empty()) FUZZ_CHECK(text.find(piece, static_cast<std::size_t>(start < 1 ? 0 : start - 1)) != std::string::npos);
  if (!pattern.empty()) {
    // Only the pattern's first character is searched for.
    int c = dbclient::CharPosFrom(text, pattern[0], start);
    if (c > 0) FUZZ_CHECK(c >= start && text[static_cast<std::size_t>(c) - 1] == pattern[0]);
  }
}

// Numeric texts: rounding keeps the shape and never leaves more decimals than
// asked; formatting answers or refuses the text as no number.
void CheckNumericText(const std::string& format, const std::string& text, int decimals) {
  if (!dbclient::IsNumericText(text)) {
    bool refused = false;
    try {
      dbclient::RoundNumericText(text, decimals);
    } catch (const runtime::EConvertError&) {
      refused = true;
    }
    FUZZ_CHECK(refused);
  } else {
    std::string rounded = dbclient::RoundNumericText(text, decimals);
    FUZZ_CHECK(dbclient::IsNumericText(rounded));
    std::size_t point = rounded.find('.');
    // The decimal limit applies only when rounding changed the text. An unchanged text may keep
    // more decimals, and a negative request counts as zero.
    if (rounded != text && point != std::string::npos)
      FUZZ_CHECK(rounded.size() - point - 1 <= static_cast<std::size_t>(decimals < 0 ? 0 : decimals));
  }
  // Refusal is allowed only for non-empty, non-numeric text, so an empty text must format without
  // an exception.
  try {
    dbclient::FormatNumericText(format, text);
  } catch (const runtime::EConvertError&) {
    FUZZ_CHECK(!text.empty() && !dbclient::IsNumericText(text));
  }
}

// A BCD value shows the same text through its scaled integer, and reads back
// from its own text unchanged.
void CheckBcd(const std::string& text) {
  runtime::TBcd bcd;
  if (!runtime::TryStrToBcd(text, bcd)) return;
  std::string shown = runtime::BcdToStr(bcd);
  // The shown text must read back to the same text.
  FUZZ_CHECK(runtime::BcdToStr(runtime::StrToBcd(shown)) == shown);
  int64_t value = 0;
  int scale = 0;
  // Checked only when the scaled conversion reports success; otherwise the text comparison is
  // skipped.
  if (dbclient::BcdToInt64Scaled(bcd, value, scale)) FUZZ_CHECK(dbclient::ScaledInt64ToText(scale, '.', value) == shown);
}

void CheckNumbersAndDates(const std::string& text) {
  int64_t whole = 0;
  if (runtime::TryStrToInt64(text, whole)) FUZZ_CHECK(runtime::StrToInt64(std::to_string(whole)) == whole);
  long double number = 0;
  // The text that FloatToStr returns is not checked; the call only has to complete.
  if (runtime::TryStrToFloat(text, number)) runtime::FloatToStr(number);
  try {
    runtime::TDateTime date = runtime::StrToDate(text);
    // A date that parses must survive being written out and parsed again. Text that fails to parse
    // is silently accepted.
    FUZZ_CHECK(runtime::StrToDate(runtime::DateToStr(date)) == date);
  } catch (const runtime::EConvertError&) {
  }
}

void CheckUtf(const std::string& bytes) {
  std::u16string wide = runtime::Utf8ToUtf16(bytes);
  // Every UTF-16 unit comes from at least one input byte.
  FUZZ_CHECK(wide.size() <= bytes.size());
  FUZZ_CHECK(runtime::Utf8ToUtf16(runtime::Utf16ToUtf8(wide)) == wide);
  // Pairs bytes little-endian into units and drops an odd last byte, so "A\0B" gives the single
  // unit 0x0041. Such units may include lone surrogates, so only stability after one round trip is
  // checked.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  std::string encoded = runtime::Utf16ToUtf8(units);
  FUZZ_CHECK(runtime::Utf16ToUtf8(runtime::Utf8ToUtf16(encoded)) == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t selector = input.Byte();
  // Going through int16_t makes the two bytes signed, so 0xFFFF becomes -1.
  const auto number = static_cast<int>(static_cast<int16_t>(input.Number(2)));
  const auto count = static_cast<int>(static_cast<int16_t>(input.Number(2)));
  const std::string first = input.Field(kSeparator);
  const std::string second = input.Field(kSeparator);
  const std::string third = input.TakeRest();
  // Selector values that leave a remainder of 6 reach the UTF check.
  switch (selector % 7) {
    case 0: CheckNeedsQuoting(first); break;
    case 1: CheckReplaceAll(first, second, third); break;
    case 2: CheckPositions(first, second, number, count); break;
    // In C++ the remainder keeps the sign of its operand, so the decimals range from -39 to 39.
    case 3: CheckNumericText(first, second, number % 40); break;
    case 4: CheckBcd(first); break;
    case 5: CheckNumbersAndDates(first); break;
    default: CheckUtf(first); break;
  }
  return 0;
}
