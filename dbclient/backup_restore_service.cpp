/*
 * Turns each line of a backup or restore file list into start-block entries: a name, followed by
 * an integer size when the text after the last "=" parses as one.
 */
#include "dbclient/backup_restore_service.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "dbclient/text/blank_text.h"

namespace dbclient {

namespace {

// A signed 32-bit integer in decimal, or in hexadecimal after "$" or "0x",
// with an optional sign and leading blanks; nothing for any other text.
std::optional<int32_t> ToInteger(std::string_view digits) {
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  // std::from_chars takes neither a "+" sign nor a "$" or "0x" prefix, so the sign and the prefix
  // are stripped here, and the sign is applied after parsing.
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (digits.starts_with("$")) {
    base = 16;
    digits.remove_prefix(1);
  } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // The negative limit is 2^31, so "-2147483648" parses while "2147483648" does not; "-$10" gives
  // base 16, magnitude 16 and the result -16.
  const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || magnitude > limit)
    return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

}  // namespace

void TVdBackupRestoreService::AddFileLines(const runtime::TStringList& files, uint8_t name_code,
                                             uint8_t length_code) {
  for (const std::string& line : files) {
    if (IsBlankText(line)) continue;
    // Splitting at the last "=" turns "/b/x=y.fbk=2048" into the name "/b/x=y.fbk" with size 2048;
    // "x.fbk=" and "x=big" are passed on as whole names.
    const std::size_t equals = line.rfind('=');
    const std::optional<int32_t> length =
        equals == std::string::npos ? std::nullopt : ToInteger(std::string_view(line).substr(equals + 1));
    if (length) {
      AddStartString(line.substr(0, equals), name_code);
      AddStartInteger(*length, length_code);
    } else {
      AddStartString(line, name_code);
    }
  }
}

}  // namespace dbclient
