// The mail's address lists and text shaping, on arbitrary 8-bit texts.
//
// Input: the recipients ("Address"), the sender ("Sender") and one body text,
// separated by 0x01 bytes. The recipients and the sender, shaped as the mail
// shapes them, are well-formed UTF-8 without line breaks; each list entry is
// trimmed and not empty, and its mailbox is a trimmed part of it. The body's
// quoted-printable form has lines of at most 76 characters without trailing
// blanks and decodes to the body with CR LF line breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/mail/mail_address.h"
#include "app/mail/mail_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace {

bool IsTrimmed(std::string_view text) {
  const std::string_view blanks = " \t\r\n";
  return text.empty() || (blanks.find(text.front()) == text.npos && blanks.find(text.back()) == text.npos);
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// True when AnsiToUtf8 leaves the text as it is.
bool IsUtf8(std::string_view text) { return app::AnsiToUtf8(text) == text; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void CheckAddresses(const std::string& recipients, const std::string& from) {
  const std::string shaped = app::HeaderValue(app::AnsiToUtf8(recipients));
  FUZZ_CHECK(IsUtf8(shaped) && !HoldsLineBreak(shaped));
  for (const std::string& entry : app::SplitAddressList(shaped)) {
    FUZZ_CHECK(!entry.empty() && IsTrimmed(entry) && shaped.find(entry) != std::string::npos);
    const std::string mailbox = app::MailboxOf(entry);
    FUZZ_CHECK(IsTrimmed(mailbox) && entry.find(mailbox) != std::string::npos);
  }
  const std::string sender = app::HeaderValue(app::AnsiToUtf8(from));
  FUZZ_CHECK(IsUtf8(sender) && !HoldsLineBreak(sender));
  const std::string mailbox = app::MailboxOf(sender);
  FUZZ_CHECK(IsTrimmed(mailbox) && sender.find(mailbox) != std::string::npos);
}

void CheckBody(const std::string& body) {
  const std::string text = app::WithCrLf(app::AnsiToUtf8(body));
  const std::string encoded = app::QuotedPrintable(text);
  std::string decoded;
  size_t line_start = 0;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    FUZZ_CHECK(c == '\r' || c == '\n' || c == '\t' || (c >= 32 && c <= 126));
    if (c == '\r') {
      FUZZ_CHECK(i + 1 < encoded.size() && encoded[i + 1] == '\n');
      FUZZ_CHECK(i - line_start <= 76 && (i == line_start || !IsBlank(encoded[i - 1])));
      decoded += "\r\n";
      line_start = i + 2;
      ++i;
    } else if (c == '=') {
      FUZZ_CHECK(i + 2 < encoded.size());
      if (encoded[i + 1] == '\r') {
        FUZZ_CHECK(encoded[i + 2] == '\n' && i + 1 - line_start <= 76);
        line_start = i + 3;
      } else {
        FUZZ_CHECK(HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0);
        decoded += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
      }
      i += 2;
    } else {
      decoded += c;
    }
  }
  FUZZ_CHECK(encoded.size() - line_start <= 76 && (encoded.empty() || !IsBlank(encoded.back())));
  FUZZ_CHECK(decoded == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::string recipients = input.Field('\x01');
  const std::string from = input.Field('\x01');
  CheckAddresses(recipients, from);
  CheckBody(input.TakeRest());
  return 0;
}
