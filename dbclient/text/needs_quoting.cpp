#include "dbclient/text/needs_quoting.h"

#include "dbclient/text/reserved_words.h"
#include "platform/ascii_case.h"

namespace dbclient {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAllowed(char c, std::size_t offset) {
  if (IsLetter(c) || IsDigit(c)) return true;
  return offset > 0 && (c == '#' || c == '$' || c == '%' || c == '_');
}

}  // namespace

bool NeedsQuoting(std::string_view identifier) {
  if (identifier.empty() || identifier.front() == '"') return false;
  for (std::size_t i = 0; i < identifier.size(); ++i)
    if (!IsAllowed(identifier[i], i)) return true;
  if (IsDigit(identifier[0])) return true;
  if (identifier.size() == 1 || IsDigit(identifier[1])) return false;
  char first = platform::AsciiUpper(identifier[0]);
  char second = platform::AsciiUpper(identifier[1]);
  if (!IsLetter(first) || !IsLetter(second)) return false;
  const TReservedRange& range = ReservedWordIndex()[static_cast<std::size_t>((first - 'A') * 26 + (second - 'A'))];
  int position = 0;
  return FindInRange(identifier, range.First, range.Last, position);
}

}  // namespace dbclient
