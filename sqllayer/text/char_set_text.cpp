/*
 * Converts between a server character set's bytes and UTF-16: a single-byte set maps through its
 * 256-entry table in both directions, and any other id falls back to UTF-8 conversion.
 */
#include "sqllayer/text/char_set_text.h"

#include <algorithm>

#include "runtime/utf_text.h"
#include "sqllayer/text/single_byte_char_sets.h"

namespace sqllayer {

namespace {

// The mark of a byte without a character in a single-byte set's table.
constexpr char16_t kNoCharacter = u'\uFFFD';

}  // namespace

std::u16string CharSetTextToUtf16(std::string_view bytes, uint8_t char_set_id) {
  const char16_t* characters = SingleByteCharSet(char_set_id);
  if (characters == nullptr) return runtime::Utf8ToUtf16(bytes);
  std::u16string text;
  text.reserve(bytes.size());
  // The byte is cast to uint8_t so that bytes above 0x7F index entries 128 to 255, not a negative
  // offset.
  for (const char byte : bytes) text += characters[static_cast<uint8_t>(byte)];
  return text;
}

std::optional<std::string> Utf16ToCharSetText(std::u16string_view text, uint8_t char_set_id) {
  const char16_t* characters = SingleByteCharSet(char_set_id);
  if (characters == nullptr) return runtime::Utf16ToUtf8(text);
  const char16_t* const end = characters + 256;
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t character : text) {
    // U+FFFD marks table slots without a character, so it is never searched for; for any other
    // character the lowest byte holding it wins.
    const char16_t* found = character == kNoCharacter ? end : std::find(characters, end, character);
    if (found == end) return std::nullopt;
    bytes += static_cast<char>(found - characters);
  }
  return bytes;
}

}  // namespace sqllayer
