#pragma once
// Fixed-length text (CHAR(n)) of a UTF-8 character set: the value holds n
// characters in the room of n of the set's widest characters, and the
// server fills the rest with blanks.
#include <cstdint>
#include <string_view>

namespace sqllayer {

// A fixed-length value as its n characters: for the UTF-8 sets (UNICODE_FSS,
// 3 bytes a character at most; UTF8, 4) the first n characters of `stored`,
// n being its length divided by the widest character; the value of any
// other set unchanged.
std::string_view FixedTextValue(std::string_view stored, uint8_t char_set_id);

}  // namespace sqllayer
