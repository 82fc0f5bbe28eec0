#pragma once
// Text shaping for outgoing mail: the system's 8-bit texts become UTF-8, line
// breaks become CR LF, header values stay on one line, and a body is encoded
// as quoted-printable so that any line survives a 7-bit mail path.
#include <string>
#include <string_view>

namespace app {

// Converts text from the system's 8-bit code page to UTF-8. On this platform
// the code page is UTF-8 itself, so only bytes that do not form UTF-8 change:
// each becomes U+FFFD, the replacement character.
std::string AnsiToUtf8(std::string_view text);

// Every line break (CR LF, a lone LF or a lone CR) as CR LF.
std::string WithCrLf(std::string_view text);

// A header value on one line: each CR or LF becomes a blank, so no value can
// start a header of its own.
std::string HeaderValue(std::string_view text);

// Quoted-printable form (RFC 2045) of text whose lines end with CR LF: the CR
// LF pairs stay hard line breaks, encoded lines are at most 76 characters.
std::string QuotedPrintable(std::string_view text);

}  // namespace app
