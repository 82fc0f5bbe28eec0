/*
 * Decides quoting with a 256-entry character class table built at compile time. Identifiers that
 * pass the character tests then get a lookup in the reserved word index, keyed by their first two
 * letters.
 */
#include "dbclient/text/needs_quoting.h"

#include <array>
#include <cstdint>

#include "dbclient/text/reserved_words.h"
#include "platform/ascii_case.h"

namespace dbclient {

namespace {

constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Per byte: kAnywhere for letters and digits, kAfterFirst for "#$%_".
constexpr uint8_t kAnywhere = 1;
constexpr uint8_t kAfterFirst = 2;

constexpr std::array<uint8_t, 256> BuildCharacterTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    // Only ASCII letters and digits are marked, so every byte above 127 stays class 0 and forces
    // quotes.
    if (IsLetter(static_cast<char>(c)) || IsDigit(static_cast<char>(c))) table[static_cast<std::size_t>(c)] = kAnywhere;
    if (c == '#' || c == '$' || c == '%' || c == '_') table[static_cast<std::size_t>(c)] = kAfterFirst;
  }
  return table;
}

constexpr std::array<uint8_t, 256> kCharacterTable = BuildCharacterTable();

uint8_t ClassOf(char c) { return kCharacterTable[static_cast<unsigned char>(c)]; }

}  // namespace

bool NeedsQuoting(std::string_view identifier) {
  if (identifier.empty() || identifier.front() == '"') return false;
  if (ClassOf(identifier[0]) != kAnywhere) return true;
  for (std::size_t i = 1; i < identifier.size(); ++i)
    if (ClassOf(identifier[i]) == 0) return true;
  if (IsDigit(identifier[0])) return true;
  // Every reserved word begins with two letters, so a one-character identifier, or one with a
  // digit in second place, cannot be one.
  if (identifier.size() == 1 || IsDigit(identifier[1])) return false;
  char first = platform::AsciiUpper(identifier[0]);
  char second = platform::AsciiUpper(identifier[1]);
  if (!IsLetter(first) || !IsLetter(second)) return false;
  // For example, "select" folds to S and E and is found among the SE words as SELECT.
  return IsReservedPair(first, second, identifier);
}

}  // namespace dbclient
