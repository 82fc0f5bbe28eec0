/*
 * Converts UTF-8 to UTF-16 by decoding each sequence to a code point and re-encoding it, and
 * converts UTF-16 to UTF-8 the same way in reverse. The ANSI functions reuse these two; Utf8ToAnsi
 * and AnsiToUtf8 make a UTF-16 round trip.
 */
#include "runtime/utf_text.h"

#include <cstdint>

namespace runtime {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
  } else {
    // Above U+FFFF, the code point minus 0x10000 splits into a high and a low surrogate: U+1F600
    // gives 0xF600, which yields 0xD83D then 0xDE00.
    code_point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code_point >> 10));
    out += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    uint8_t second_low = 0x80, second_high = 0xBF;
    // Leads C0, C1 and F5 to FF, and stray continuation bytes, take the else branch and become one
    // U+FFFD each. The narrowed second-byte ranges below refuse overlong forms (E0, F0),
    // surrogates (ED) and code points above U+10FFFF (F4).
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    std::size_t taken = 1;
    // Stops at the first byte out of range or at the end of the text. The bytes taken so far form
    // one maximal ill-formed part and give a single U+FFFD, and the failing byte is decoded
    // afresh. C3 A9 builds 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    for (; taken < length && i + taken < text.size(); ++taken) {
      auto next = static_cast<uint8_t>(text[i + taken]);
      uint8_t low = taken == 1 ? second_low : 0x80;
      uint8_t high = taken == 1 ? second_high : 0xBF;
      if (next < low || next > high) break;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    AppendUtf16(out, taken == length ? code_point : kReplacement);
    i += taken;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    // Only a high surrogate followed by a low one forms a pair; a lone surrogate of either kind
    // becomes U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view text) { return Utf8ToUtf16(text); }

std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }

std::string Utf8ToAnsi(std::string_view text) { return Utf16ToAnsi(Utf8ToUtf16(text)); }

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(AnsiToUtf16(text)); }

}  // namespace runtime
