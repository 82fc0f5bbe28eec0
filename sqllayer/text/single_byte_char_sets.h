#pragma once
// The single-byte character sets of the database server (ASCII, the DOS,
// ISO 8859, Windows and KOI8 sets, CYRL, NEXT, TIS620) as tables of the
// character of each byte.
#include <cstdint>

namespace sqllayer {

// The 256 characters of the set `char_set_id` by byte, U+FFFD for a byte
// that has none; nullptr for an id that is no single-byte set (NONE and
// OCTETS included).
const char16_t* SingleByteCharSet(uint8_t char_set_id);

}  // namespace sqllayer
