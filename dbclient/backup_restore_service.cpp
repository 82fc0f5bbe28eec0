#include "dbclient/backup_restore_service.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "dbclient/text/blank_text.h"

namespace dbclient {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A signed 32-bit integer in decimal, or in hexadecimal after "$" or "0x",
// with an optional sign and leading blanks.
int32_t ToInteger(const std::string& text) {
  auto fail = [&]() -> int32_t {
    throw std::runtime_error("'" + text + "' is not a valid integer value");
  };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return fail();
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return fail();
    value = value * base + digit;
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return fail();
  return static_cast<int32_t>(value);
}

}  // namespace

void TpFIBBackupRestoreService::AddFileLines(const runtime::TStringList& files, uint8_t name_code,
                                             uint8_t length_code) {
  for (const std::string& line : files) {
    if (IsBlankText(line)) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      AddStartString(line, name_code);
    } else {
      AddStartString(line.substr(0, equals), name_code);
      AddStartInteger(ToInteger(line.substr(equals + 1)), length_code);
    }
  }
}

}  // namespace dbclient
