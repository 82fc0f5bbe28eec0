// Shaping of mail texts and address lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/mail/mail_address.h"
#include "app/mail/mail_text.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Bytes the converter emits in place of each rejected input byte; the cases below expect one copy
// per byte, so an invalid sequence of n bytes becomes n copies.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(MailText, AnsiToUtf8KeepsUtf8AndReplacesEveryOtherByte) {
  // Valid UTF-8, including a four-byte character, passes through unchanged; Latin-1 bytes, a lone
  // lead byte at the end, an overlong form, an encoded surrogate and a code point above the
  // Unicode range are each replaced byte by byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ASCII", "plain ASCII"},
      {"Grüße – 𝄞", "Grüße – 𝄞"},
      {"Gr\xFC\xDF" "e", "Gr" + kReplacement + kReplacement + "e"},   // Latin-1 bytes
      {"end \xC3", "end " + kReplacement},                            // cut-off sequence
      {"\xC0\xAF", kReplacement + kReplacement},                      // overlong "/"
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},   // surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // above U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(app::AnsiToUtf8(in), out) << in;
}

TEST(MailText, HeaderValuesStayOnOneLine) {
  // CR and LF each become a blank rather than being dropped, so "\r\n" turns into two blanks and
  // the injected Bcc text stays inside the one header value.
  EXPECT_EQ(app::HeaderValue("Backup\r\nBcc: someone@example.test"), "Backup  Bcc: someone@example.test");
}

TEST(MailAddress, ListSplitsAtCommasOutsideQuotesAndBrackets) {
  EXPECT_THAT(app::SplitAddressList("anna@example.test, bob@example.test"),
              ElementsAre("anna@example.test", "bob@example.test"));
  // Commas inside a quoted display name or inside angle brackets do not split an entry.
  EXPECT_THAT(app::SplitAddressList("\"Doe, John\" <john@example.test>,<odd,box@example.test>"),
              ElementsAre("\"Doe, John\" <john@example.test>", "<odd,box@example.test>"));
  // Entries are trimmed, and blank or empty ones are dropped.
  EXPECT_THAT(app::SplitAddressList(" , ,anna@example.test,"), ElementsAre("anna@example.test"));
  EXPECT_THAT(app::SplitAddressList(""), IsEmpty());
}

TEST(MailAddress, MailboxIsTheBracketedPartWhenThereIsOne) {
  // The mailbox comes from the brackets after the quoted name, not from the <John> inside the
  // quotes.
  EXPECT_EQ(app::MailboxOf("\"Doe, <John>\" <john@example.test>"), "john@example.test");
  EXPECT_EQ(app::MailboxOf("Backup <vardeck@[192.0.2.7]>"), "vardeck@[192.0.2.7]");
  // Without brackets the whole entry, trimmed, is the mailbox.
  EXPECT_EQ(app::MailboxOf("  anna@example.test "), "anna@example.test");
}

}  // namespace
