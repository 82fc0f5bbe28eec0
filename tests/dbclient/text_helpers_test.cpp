// The string helpers: blanks, pieces, positions, replacing, upper case and
// the difference of two string lists.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

#include "dbclient/text/blank_text.h"
#include "dbclient/text/hex_text.h"
#include "dbclient/text/replace_all.h"
#include "dbclient/text/string_list_difference.h"
#include "dbclient/text/text_pieces.h"
#include "dbclient/text/text_search.h"

namespace dbclient {
namespace {

using ::testing::ElementsAre;

// A byte counts as blank only if its code is 32 or lower, so 0xA0 is not blank. Empty text counts
// as blank.
TEST(BlankText, OnlyCodesUpTo32AreBlank) {
  EXPECT_TRUE(IsBlankText(""));
  EXPECT_TRUE(IsBlankText(" \t\r\n\x01"));
  EXPECT_FALSE(IsBlankText(" \xA0 "));
  EXPECT_FALSE(IsBlankText(" x "));

  // Trimming removes blank bytes from both ends only. Inner blanks stay, and so does 0xA0. 0x1F is
  // removed because its code is 31.
  const std::pair<std::string, std::string> trims[] = {
      {"  ", ""}, {" a b ", "a b"}, {"\t\nx", "x"}, {"x\x1F", "x"}, {"", ""}, {"\xA0x\xA0", "\xA0x\xA0"}};
  for (const auto& [text, trimmed] : trims) {
    std::string value = text;
    TrimInPlace(value);
    EXPECT_EQ(value, trimmed);
  }
  std::string right = " a b \r\n";
  // Only the right end is trimmed, so the leading space survives.
  TrimRightInPlace(right);
  EXPECT_EQ(right, " a b");
}

TEST(HexText, EveryByteInStoredOrderAsTwoUpperCaseDigits) {
  // The strings are built with explicit lengths, so NUL bytes are converted too, as "00".
  EXPECT_EQ(HexText(std::string("\x01\x02\x03\x04\xAA\xBB\xCC\xDD", 8)), "01020304AABBCCDD");
  EXPECT_EQ(HexText(std::string("\x00\x0f\xF0", 3)), "000FF0");
  EXPECT_EQ(HexText(""), "");
}

// Indexes are one-based, and an index of 0 or below is treated as 1: index -5 with count 1 gives
// "a". A count that runs past the end stops at the end, even 2147483647. A count of 0 or below, or
// an index past the end, gives "".
TEST(TextPieces, SubstringsStopAtTheEndAndStartAtLeastAtOne) {
  const struct {
    const char* text;
    int index, count;
    const char* piece;
  } cases[] = {
      {"abcdef", 5, 10, "ef"}, {"abc", 4, 1, ""},  {"abc", 1, 0, ""},      {"abc", 2, -1, ""},
      {"abc", 0, 2, "ab"},     {"abc", -5, 1, "a"}, {"abc", 3, 1, "c"},    {"abc", 1, 2147483647, "abc"},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Substring(c.text, c.index, c.count), c.piece) << c.text << " " << c.index << " " << c.count;
    std::string destination = "old";
    // SubstringInto replaces "old" instead of appending to it.
    SubstringInto(c.text, destination, c.index, c.count);
    EXPECT_EQ(destination, c.piece);
  }
  std::string repeated = "old";
  // RepeatChar overwrites its destination, and a negative count leaves it empty.
  RepeatChar('x', 3, repeated);
  EXPECT_EQ(repeated, "xxx");
  RepeatChar('x', -1, repeated);
  EXPECT_EQ(repeated, "");
  // Only ASCII letters change. The UTF-8 bytes of the accented letter pass through untouched.
  EXPECT_EQ(AsciiUpperCase("select \xC3\xA9z_1"), "SELECT \xC3\xA9Z_1");
}

TEST(TextSearch, PositionsAreOneBasedAndZeroMeansNone) {
  // The search starts at the given one-based position, so start 3 finds the dot at 4. Start 0
  // searches from the beginning. Start 5 and any start past the end give 0.
  EXPECT_EQ(CharPosFrom("a.b.c", '.', 3), 4);
  EXPECT_EQ(CharPosFrom("a.b.c", '.', 0), 2);
  EXPECT_EQ(CharPosFrom("a.b.c", '.', 5), 0);
  EXPECT_EQ(CharPosFrom("a.b.c", '.', 9), 0);
  // CharPos takes the character first and the text second.
  EXPECT_EQ(CharPos('c', "a.b.c"), 5);
  EXPECT_EQ(CharPos('z', ""), 0);

  // PosIgnoringCase takes the pattern first and the text second. Case folding covers ASCII only,
  // so UTF-8 é and É differ. An empty pattern, or one longer than the text, gives 0.
  EXPECT_EQ(PosIgnoringCase("LC_CTYPE", "isc_dpb_lc_ctype=UTF8"), 9);
  EXPECT_EQ(PosIgnoringCase("\xC3\xA9", "x\xC3\x89"), 0);
  EXPECT_EQ(PosIgnoringCase("", "abc"), 0);
  EXPECT_EQ(PosIgnoringCase("abcd", "abc"), 0);

  // PosFrom is case-sensitive. From position 2 it skips the first "ab" and finds the one at 4.
  // From 5 only one character remains.
  EXPECT_EQ(PosFrom("ab", "abxab", 1), 1);
  EXPECT_EQ(PosFrom("ab", "abxab", 2), 4);
  EXPECT_EQ(PosFrom("AB", "abxab", 1), 0);
  EXPECT_EQ(PosFrom("ab", "abxab", 5), 0);
  EXPECT_EQ(PosFrom("", "abc", 1), 0);
  EXPECT_EQ(PosFrom("a", "", 1), 0);
}

// In "aaa", "aa" matches at 1, and scanning resumes at 3, giving "ba". Inserted text is never
// rescanned, so "a" to "aa" does not loop. An empty old pattern leaves the text unchanged.
TEST(ReplaceAll, OccurrencesAreReplacedLeftToRightWithoutOverlapOrRescan) {
  const struct {
    const char* text;
    const char* old_pattern;
    const char* new_pattern;
    const char* result;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"line\\none\\ntwo\\n", "\\n", "", "lineonetwo"},
      {"abc", "x", "y", "abc"},
      {"aXa", "a", "aa", "aaXaa"},
      {"ab", "ab", "longer text", "longer text"},
      {"", "a", "b", ""},
      {"a.b.c", ".", "::", "a::b::c"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.old_pattern, c.new_pattern), c.result) << c.text;
  // Large texts whose occurrences thin out or crowd after the first part.
  std::string crowded_late = std::string(70000, 'a') + std::string(100000, 'x');
  // 100000 x's hold 50000 non-overlapping "xx" pairs, each of which becomes "yyy", giving 150000
  // y's.
  EXPECT_EQ(ReplaceAll(crowded_late, "xx", "yyy"), std::string(70000, 'a') + std::string(150000, 'y'));
  std::string thinning = std::string(100000, 'x') + std::string(70000, 'a') + "xx";
  // The lone "xx" at the end still gets replaced after the long stretch without matches.
  EXPECT_EQ(ReplaceAll(thinning, "xx", "yyy"), std::string(150000, 'y') + std::string(70000, 'a') + "yyy");
}

// By default the excluded list matches without case, so "a" removes both "a" and "A". Objects
// travel with their lines: "c", at source index 2, keeps object 2 at target index 1. The stale
// content of the target is dropped.
TEST(StringListDifference, LinesNotExcludedKeepTheirOrderAndObjects) {
  runtime::TStringList source{"B", "a", "c", "A"};
  for (std::size_t i = 0; i < source.Count(); ++i) source.SetObject(i, static_cast<int>(i));
  runtime::TStringList excluded{"a"};
  runtime::TStringList target{"stale"};
  StringListDifference(source, excluded, target);
  EXPECT_THAT(target.Lines(), ElementsAre("B", "c"));
  EXPECT_EQ(std::any_cast<int>(target.Objects(1)), 2);

  excluded.SetCaseSensitive(true);
  // Once the list is case-sensitive, only "a" itself is excluded.
  StringListDifference(source, excluded, target);
  EXPECT_THAT(target.Lines(), ElementsAre("B", "c", "A"));

  runtime::TStringList sorted_excluded{"C", "b", "zz"};
  // Sorting keeps the default case-insensitive matching: "C" removes "c", "b" removes "B", and
  // "zz" matches nothing.
  sorted_excluded.SetSorted(true);
  StringListDifference(source, sorted_excluded, target);
  EXPECT_THAT(target.Lines(), ElementsAre("a", "A"));
}

TEST(StringListDifference, TheTargetMayBeOneOfTheInputs) {
  runtime::TStringList lines{"x", "y", "z"};
  runtime::TStringList excluded{"y"};
  // The target may be the source itself.
  StringListDifference(lines, excluded, lines);
  EXPECT_THAT(lines.Lines(), ElementsAre("x", "z"));
  // The target may also be the excluded list: the result is {x, z} minus {y}, written into
  // excluded.
  StringListDifference(lines, excluded, excluded);
  EXPECT_THAT(excluded.Lines(), ElementsAre("x", "z"));
}

}  // namespace
}  // namespace dbclient
