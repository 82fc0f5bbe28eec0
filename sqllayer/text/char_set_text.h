#pragma once
// Text in the database server's character sets as wide text (UTF-16), and
// wide text in them. By character-set id:
// - UNICODE_FSS (3) and UTF8 (4): UTF-8; an ill-formed sequence reads as
//   U+FFFD.
// - the single-byte sets (SingleByteCharSet): each byte is the character the
//   server makes of it; a byte without one reads as U+FFFD, and a character
//   the set lacks has no bytes.
// - NONE (0), OCTETS (1) and the multi-byte sets of East Asian scripts: the
//   bytes are taken as the system's 8-bit text, which is UTF-8 here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sqllayer {

std::u16string CharSetTextToUtf16(std::string_view bytes, uint8_t char_set_id);
// The bytes of `text` in the set; nothing when the set lacks one of its
// characters.
std::optional<std::string> Utf16ToCharSetText(std::u16string_view text, uint8_t char_set_id);

}  // namespace sqllayer
