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

}  // namespace runtime
