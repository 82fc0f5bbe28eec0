/*
 * Prepares text for mail. It replaces malformed UTF-8 bytes, turns every line break into CR LF,
 * flattens header values and encodes bodies as quoted-printable. AnsiToUtf8 relies on
 * Utf8SequenceLength to accept a whole sequence or reject its lead byte.
 */
#include "app/mail/mail_text.h"

namespace app {

namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when the bytes
// there are not well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are never accepted as lead bytes, since they could only start overlong two-byte
  // forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 the second byte must be at least A0, which rules out overlong forms. After ED it
    // may be at most 9F, which rules out the surrogates D800 to DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After F0 the second byte must be at least 90, and after F4 at most 8F, so nothing passes
    // U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      result += "\xEF\xBF\xBD";
      // Only the lead byte is replaced and skipped; the bytes after it are examined again as
      // possible starts.
      ++i;
    } else {
      result.append(text.substr(i, length));
      i += length;
    }
  }
  return result;
}

std::string WithCrLf(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      result += "\r\n";
      // A CR followed by LF is consumed as one break, so CR LF does not become two breaks.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

std::string HeaderValue(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == '\r' || c == '\n') c = ' ';
  return result;
}

std::string QuotedPrintable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  constexpr size_t kMaxLine = 76;
  std::string result;
  size_t line_length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      result += "\r\n";
      line_length = 0;
      ++i;
      continue;
    }
    // A space or tab directly before a line end is encoded rather than left literal.
    bool line_ends_here = i + 1 == text.size() || (text[i + 1] == '\r' && i + 2 < text.size() &&
                                                   text[i + 2] == '\n');
    bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !line_ends_here);
    std::string piece;
    if (literal) {
      piece = static_cast<char>(c);
    } else {
      piece = {'=', kHex[c >> 4], kHex[c & 0x0F]};
    }
    // Keep room for the '=' of a soft break unless this piece ends the line.
    size_t limit = line_ends_here ? kMaxLine : kMaxLine - 1;
    // Example: with 74 characters on the line, a three-character "=3D" would exceed the limit of
    // 75, so a soft break comes first.
    if (line_length + piece.size() > limit) {
      result += "=\r\n";
      line_length = 0;
    }
    result += piece;
    line_length += piece.size();
  }
  return result;
}

}  // namespace app
