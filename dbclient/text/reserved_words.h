#pragma once
// The SQL reserved words: 306 entries (ROWS twice, so 305 distinct words),
// sorted without regard to case in ordinal order with letters folded to
// upper case (BASED < BASENAME < BASE_NAME, INT64 < INTEGER), and an index
// over their first two letters. Built once, on first use; read-only after
// that, so any thread may search them without a lock.
#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/string_list.h"

namespace dbclient {

const runtime::TStringList& ReservedWords();

// The positions in ReservedWords of the words that begin with one letter
// pair; an unused pair has Last below First.
struct TReservedRange {
  int16_t First = 0;
  int16_t Last = -1;
};
// 26 × 26 entries, "AA" to "ZZ": entry (first - 'A') * 26 + (second - 'A').
const std::array<TReservedRange, 26 * 26>& ReservedWordIndex();

// Binary search of ReservedWords between `lower` (at least 0) and `upper`
// (at most the last position): true when a word equals `identifier` without
// regard to case; `position` receives the first such word or the place where
// the identifier would be inserted.
bool FindInRange(std::string_view identifier, int lower, int upper, int& position);

// Whether `identifier`, whose first two characters are the upper-case
// letters `first` and `second` in some case, is a reserved word: the binary
// search over the range that the index gives for the pair.
bool IsReservedPair(char first, char second, std::string_view identifier);

}  // namespace dbclient
