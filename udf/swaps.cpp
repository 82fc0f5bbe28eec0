// Swap16, Swap32 and Swap32s: byte order reversals of a 32-bit integer.
#include <cstdint>

#include "udf/tovrik.h"

namespace {

std::uint32_t Bits(const ISC_LONG* x) { return static_cast<std::uint32_t>(*x); }

}  // namespace

ISC_LONG Swap16(const ISC_LONG* x) {
  if (!x) return 0;
  std::uint32_t bits = Bits(x);
  return static_cast<ISC_LONG>((bits & 0xFF) << 8 | (bits >> 8 & 0xFF));
}

ISC_INT64 Swap32(const ISC_LONG* x) {
  if (!x) return 0;
  return static_cast<ISC_INT64>(__builtin_bswap32(Bits(x)));
}

ISC_LONG Swap32s(const ISC_LONG* x) {
  if (!x) return 0;
  return static_cast<ISC_LONG>(__builtin_bswap32(Bits(x)));
}
