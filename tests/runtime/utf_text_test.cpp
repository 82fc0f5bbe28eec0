// UTF-8 and UTF-16: every length of sequence both ways, and each kind of
// ill-formed input replaced by U+FFFD as the Unicode practice counts them.
#include <gtest/gtest.h>

#include "runtime/utf_text.h"

namespace runtime {
namespace {

TEST(UtfText, WellFormedTextRoundTripsThroughEverySequenceLength) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF";
  const std::u16string wide = u"a\u00e9\u20ac\U0001F600\uFFFF";
  EXPECT_EQ(Utf8ToUtf16(text), wide);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(UtfText, EachMaximalIllFormedPartBecomesOneReplacement) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"\x80", u"\uFFFD"},                      // a lone continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // an overlong lead is no lead
      {"\xE2\x82", u"\uFFFD"},                  // cut short: one for the valid prefix
      {"\xE2\x82x", u"\uFFFDx"},                // the byte that breaks it starts anew
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xFF", u"\uFFFD"},
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
  };
  for (const auto& [bytes, wide] : cases) EXPECT_EQ(Utf8ToUtf16(bytes), wide) << bytes.size();
}

TEST(UtfText, UnpairedSurrogatesBecomeReplacements) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'a'}), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D)}), "\xEF\xBF\xBD");
}

TEST(UtfText, TheAnsiCodePageIsUtf8SoOnlyIllFormedBytesChange) {
  EXPECT_EQ(AnsiToUtf8("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(AnsiToUtf8("a\xE9" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82" "c\xC3\xA9"), "\xEF\xBF\xBD" "c\xC3\xA9");
  EXPECT_EQ(AnsiToUtf16("\xC3\xA9\xFF"), u"\u00e9\uFFFD");
  EXPECT_EQ(Utf16ToAnsi(u"\u00e9"), "\xC3\xA9");
}

}  // namespace
}  // namespace runtime
