// HexToInt and IntToHex: 64-bit integers and hexadecimal text.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "udf/thread_variables.h"
#include "udf/tovrik.h"

namespace {

constexpr std::size_t kMaxTextLength = 255;
constexpr std::size_t kMaxSignificantDigits = 16;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ISC_INT64 HexToInt(const char* s) {
  if (!s) return 0;
  // Only the first 255 characters are read, so a longer text is judged by that prefix alone.
  std::size_t length = strnlen(s, kMaxTextLength);
  if (length == 0) return 0;
  std::size_t first = 0;
  while (first < length && s[first] == '0') ++first;
  // Leading zeros don't count toward the 16-digit limit, so shifting in every character cannot
  // overflow 64 bits; for example, "FFFFFFFFFFFFFFFF" gives -1.
  if (length - first > kMaxSignificantDigits) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    int digit = DigitValue(s[i]);
    if (digit < 0) return 0;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return static_cast<ISC_INT64>(value);
}

const char* IntToHex(const ISC_INT64* v) {
  if (!v) return nullptr;
  char text[17];
  // A negative value prints as its 64-bit two's-complement pattern, which is at most 16 digits
  // plus the NUL.
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(*v));
  // The local array is copied into the thread's buffer before it goes out of scope.
  return tovrik::ReturnThreadText(text);
}
