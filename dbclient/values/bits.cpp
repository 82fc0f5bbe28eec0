/*
 * Tests and changes single bits of a byte through BitMasks, rejecting bit numbers outside 0 to 7
 * before the table is indexed.
 */
#include "dbclient/values/bits.h"

#include "dbclient/values/number_tables.h"

namespace dbclient {

int IsBitSet(uint8_t value, int bit) {
  if (bit < 0 || bit > 7) return 0;
  return (value & BitMasks[static_cast<std::size_t>(bit)]) != 0 ? 1 : 0;
}

uint8_t ChangeBit(uint8_t value, int bit, bool set_it) {
  if (bit < 0 || bit > 7) return value;
  uint8_t mask = BitMasks[static_cast<std::size_t>(bit)];
  // ~mask is computed in int, and the cast keeps the low 8 bits: 0xFF with bit 2 cleared gives
  // 0xFB.
  return static_cast<uint8_t>(set_it ? value | mask : value & ~mask);
}

}  // namespace dbclient
