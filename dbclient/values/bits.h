#pragma once
// Single bits of a byte.
#include <cstdint>

namespace dbclient {

// Bit `bit` of the byte, 0 or 1; 0 for any bit outside 0 to 7.
int IsBitSet(uint8_t value, int bit);
// The byte with bit `bit` (0 to 7) set or cleared; any other bit number
// changes nothing.
uint8_t ChangeBit(uint8_t value, int bit, bool set_it);

}  // namespace dbclient
