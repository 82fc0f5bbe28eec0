#pragma once
// Conversion between 8-bit text (UTF-8, the system code page here) and wide
// text (UTF-16). An ill-formed UTF-8 sequence becomes one U+FFFD per maximal
// ill-formed part (the Unicode practice: "\xE2\x82" is one, "\xC0\xAF" two);
// an unpaired surrogate in UTF-16 becomes U+FFFD.
#include <string>
#include <string_view>

namespace runtime {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The system's ANSI code page is UTF-8 here, so its conversions are the ones
// above: well-formed text passes unchanged, ill-formed bytes become U+FFFD.
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);
// Text between the ANSI code page and UTF-8 (through UTF-16).
std::string Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view text);

}  // namespace runtime
