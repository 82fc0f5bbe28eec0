// The reserved words, their two-letter index and the quoting test.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/text/needs_quoting.h"
#include "dbclient/text/reserved_words.h"
#include "dbclient/text/text_pieces.h"
#include "platform/ascii_case.h"

namespace dbclient {
namespace {

// Gives the index of the first entry that equals `word` exactly, case included, or the list's
// count when no entry matches, because `std::find` then returns the end.
std::size_t PositionOf(const std::string& word) {
  const auto& lines = ReservedWords().Lines();
  return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), word) - lines.begin());
}

TEST(ReservedWords, ThreeHundredSixEntriesOfWhichThreeHundredFiveDistinctInCaseFreeOrder) {
  const runtime::TStringList& words = ReservedWords();
  ASSERT_EQ(words.Count(), 306u);
  EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), 305u);
  // The order is checked without regard to case, and only as non-decreasing, so the two equal
  // "ROWS" entries pass.
  for (std::size_t i = 1; i < words.Count(); ++i)
    EXPECT_LE(platform::CompareIgnoringCase(words[i - 1], words[i]), 0) << words[i];
  // These pairs fix where '_' and digits fall in the comparison: "BASENAME" comes before
  // "BASE_NAME", and "INT64" before "INTEGER".
  EXPECT_LT(PositionOf("BASED"), PositionOf("BASENAME"));
  EXPECT_LT(PositionOf("BASENAME"), PositionOf("BASE_NAME"));
  EXPECT_LT(PositionOf("INT64"), PositionOf("INTEGER"));
  EXPECT_EQ(words[PositionOf("ROWS") + 1], "ROWS");
  for (const std::string& word : words) {
    EXPECT_GE(word.size(), 2u);
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(word[0])) && std::isupper(static_cast<unsigned char>(word[1])));
  }
}

TEST(ReservedWords, TheIndexGivesEveryLetterPairExactlyTheRangeOfItsWords) {
  const runtime::TStringList& words = ReservedWords();
  const auto& index = ReservedWordIndex();
  for (char first = 'A'; first <= 'Z'; ++first)
    for (char second = 'A'; second <= 'Z'; ++second) {
      // Each letter pair has one slot at (first - 'A') * 26 + (second - 'A'); for example "RO"
      // gives 17 * 26 + 14 = 456.
      const TReservedRange& range = index[static_cast<std::size_t>((first - 'A') * 26 + (second - 'A'))];
      std::vector<int> expected;
      for (std::size_t i = 0; i < words.Count(); ++i)
        if (words[i][0] == first && words[i][1] == second) expected.push_back(static_cast<int>(i));
      if (expected.empty()) {
        // A pair that starts no word is marked by an empty range, where `Last` is less than
        // `First`.
        EXPECT_LT(range.Last, range.First) << first << second;
      } else {
        EXPECT_EQ(range.First, expected.front()) << first << second;
        EXPECT_EQ(range.Last, expected.back()) << first << second;
      }
    }
  const TReservedRange& rows = index[static_cast<std::size_t>(('R' - 'A') * 26 + ('O' - 'A'))];
  int position = -1;
  EXPECT_TRUE(FindInRange("rows", rows.First, rows.Last, position));
  EXPECT_EQ(words[static_cast<std::size_t>(position)], "ROWS");
  EXPECT_NE(words[static_cast<std::size_t>(position) - 1], "ROWS");
}

TEST(ReservedWords, TheSearchClampsItsBoundsAndGivesTheInsertionPlace) {
  int position = -1;
  // Bounds outside the list are clamped to it. A word past every entry misses and reports the
  // insertion place 306, which is the count.
  EXPECT_TRUE(FindInRange("zzz_none", -5, 100000, position) == false);
  EXPECT_EQ(position, 306);
  EXPECT_TRUE(FindInRange("avg", -5, 100000, position));
  EXPECT_EQ(ReservedWords()[static_cast<std::size_t>(position)], "AVG");
  // "BASEX" would sort after "BASENAME" but before "BASE_NAME", so the insertion place reported is
  // the position of "BASE_NAME".
  EXPECT_FALSE(FindInRange("BASEX", -1, 305, position));
  EXPECT_EQ(ReservedWords()[static_cast<std::size_t>(position)], "BASE_NAME");
  // When `First` is above `Last` the search finds nothing and reports `First` as the place.
  EXPECT_FALSE(FindInRange("AVG", 10, 5, position));
  EXPECT_EQ(position, 10);
}

TEST(NeedsQuoting, IdentifiersAreQuotedForStrangeCharactersLeadingDigitsAndReservedWords) {
  // These cases pin several rules. An empty name is never quoted, and neither is one that already
  // starts with a double quote. A first character that is a digit, '_', '$' or '%' forces quoting.
  // '$', '#', '%' and '_' are allowed after the first character, bytes outside ASCII force
  // quoting, and reserved words match in any case.
  const std::pair<const char*, bool> cases[] = {
      {"select", true},  {"Select", true}, {"MyTable", false}, {"1ABC", true},    {"A", false},
      {"A1", false},     {"ORDER_ID", false}, {"ROWS", true},  {"NAME$", false},  {"$X", true},
      {"a-b", true},     {"\"select\"", false}, {"\"a-b", false}, {"", false},    {"_X", true},
      {"X_", false},     {"a b", true},    {"int64", true},    {"Base_Name", true}, {"BASE_NAMES", false},
      {"9", true},       {"\xC3\xA9t\xC3\xA9", true}, {"Z1ABC", false}, {"%X", true}, {"X#%$_", false},
  };
  for (const auto& [identifier, quoted] : cases) EXPECT_EQ(NeedsQuoting(identifier), quoted) << identifier;
}

TEST(NeedsQuoting, EveryReservedWordInAnyCaseIsQuotedAndAnyLongerOneIsNot) {
  for (const std::string& word : ReservedWords()) {
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(NeedsQuoting(word)) << word;
    EXPECT_TRUE(NeedsQuoting(lower)) << word;
    // A reserved word with one more letter is not reserved, so words match whole and not by their
    // start.
    EXPECT_FALSE(NeedsQuoting(word + "Q")) << word;
  }
}

TEST(NeedsQuoting, ThreadsAskingAtOnceAgree) {
  std::vector<std::thread> threads;
  std::vector<int> quoted(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &quoted] {
      for (const std::string& word : ReservedWords()) quoted[static_cast<std::size_t>(t)] += NeedsQuoting(word) ? 1 : 0;
    });
  for (std::thread& thread : threads) thread.join();
  // Each thread must count all 306 entries as quoted, including both copies of "ROWS".
  for (int count : quoted) EXPECT_EQ(count, 306);
}

}  // namespace
}  // namespace dbclient
