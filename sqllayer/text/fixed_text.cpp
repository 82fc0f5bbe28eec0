#include "sqllayer/text/fixed_text.h"

namespace sqllayer {

namespace {

// Character set ids of the server.
constexpr uint8_t kUnicodeFss = 3;
constexpr uint8_t kUtf8 = 4;

}  // namespace

std::string_view FixedTextValue(std::string_view stored, uint8_t char_set_id) {
  if (char_set_id != kUnicodeFss && char_set_id != kUtf8) return stored;
  std::size_t characters = stored.size() / (char_set_id == kUtf8 ? 4 : 3);
  // Each character starts at a byte that is no continuation byte (10xxxxxx).
  for (std::size_t at = 0; at < stored.size(); ++at) {
    if ((static_cast<unsigned char>(stored[at]) & 0xC0) == 0x80) continue;
    if (characters == 0) return stored.substr(0, at);
    --characters;
  }
  return stored;
}

}  // namespace sqllayer
