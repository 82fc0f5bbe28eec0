/*
 * Escapes each byte of a swap-path part on its own, keeping only the listed safe bytes.
 */
#include "sqllayer/blob/swap_path_part.h"

namespace sqllayer {

namespace {

bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '$' || c == '#';
}

}  // namespace

std::string SwapPathPart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (KeptAsIs(byte)) {
      result += c;
    } else {
      // Any other byte becomes "%" and two hex digits, high nibble first, so "/" (0x2F) gives
      // "%2F".
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 0x0F];
    }
  }
  return result;
}

}  // namespace sqllayer
