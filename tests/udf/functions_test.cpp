// The seven functions called directly, as the server calls them: arguments by
// reference, null pointers for SQL NULL.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "udf/tovrik.h"

namespace {

struct FreeResult {
  void operator()(ISC_TIMESTAMP* p) const { std::free(p); }
};

// "YYYY-MM-DD hh:mm:ss[.ffff]" to a timestamp and back.
ISC_TIMESTAMP Timestamp(const std::string& text) {
  std::tm t{};
  unsigned fraction = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%u", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
              &t.tm_min, &t.tm_sec, &fraction);
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  ISC_TIMESTAMP result;
  isc_encode_timestamp(&t, &result);
  result.timestamp_time += fraction;
  return result;
}

std::string Text(const ISC_TIMESTAMP& ts) {
  std::tm t{};
  isc_decode_timestamp(&ts, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%04u", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                ts.timestamp_time % ISC_TIME_SECONDS_PRECISION);
  return text;
}

// RoundTS through pointers; nullopt for SQL NULL.
std::optional<std::string> Round(const ISC_TIMESTAMP* t, const ISC_LONG* n) {
  std::unique_ptr<ISC_TIMESTAMP, FreeResult> result(RoundTS(t, n));
  if (!result) return std::nullopt;
  return Text(*result);
}

std::optional<std::string> Round(const std::string& t, ISC_LONG n) {
  ISC_TIMESTAMP ts = Timestamp(t);
  return Round(&ts, &n);
}

struct RoundCase {
  const char* moment;
  ISC_LONG minutes;
  std::optional<std::string> expected;
};

TEST(RoundTS, RoundsToTheGridAnchoredAt30December1899) {
  const RoundCase cases[] = {
      {"2024-01-15 10:07:29", 15, "2024-01-15 10:00:00.0000"},
      {"2024-01-15 10:07:31", 15, "2024-01-15 10:15:00.0000"},
      {"2024-01-15 23:50:00", 60, "2024-01-16 00:00:00.0000"},
      // N = 7 does not divide a day: the grid misses midnight by 3 minutes.
      {"2024-01-15 00:00:00", 7, "2024-01-14 23:57:00.0000"},
      {"2024-01-14 23:59:00", 7, "2024-01-14 23:57:00.0000"},
      {"2024-01-15 00:02:00", 7, "2024-01-15 00:04:00.0000"},
      {"2024-01-15 00:03:00", 7, "2024-01-15 00:04:00.0000"},
      // Before day zero the line continues: the grid misses midnight of
      // 29 December 1899 by 2 minutes.
      {"1899-12-29 00:00:00", 7, "1899-12-28 23:58:00.0000"},
      {"1800-06-15 10:07:31", 15, "1800-06-15 10:15:00.0000"},
      // The fraction of a second is dropped before rounding.
      {"2024-01-15 10:29:59.9000", 60, "2024-01-15 10:00:00.0000"},
      {"2024-01-15 10:07:29.9999", 0, "2024-01-15 10:07:29.0000"},
      {"2024-01-15 10:07:31", -15, "2024-01-15 10:15:00.0000"},
      // Exactly halfway: the even multiple of the interval.
      {"2024-01-15 10:07:30", 15, "2024-01-15 10:00:00.0000"},
      {"2024-01-15 10:22:30", 15, "2024-01-15 10:30:00.0000"},
      {"2024-01-15 00:00:30", 7, "2024-01-15 00:04:00.0000"},
      {"2024-01-15 10:07:00", INT_MIN, "1899-12-30 00:00:00.0000"},
      // The first and last moments a timestamp can hold, and beyond them.
      {"0001-01-01 00:10:00", 60, "0001-01-01 00:00:00.0000"},
      {"9999-12-31 23:29:00", 60, "9999-12-31 23:00:00.0000"},
      {"9999-12-31 23:50:00", 60, std::nullopt},
      {"0001-01-01 00:00:00", 1000 * 1440, std::nullopt},
      {"9999-12-31 00:00:00", INT_MAX, std::nullopt},
  };
  for (const RoundCase& c : cases)
    EXPECT_EQ(Round(c.moment, c.minutes), c.expected) << c.moment << " by " << c.minutes;
}

TEST(RoundTS, AnswersSqlNullForNullArgumentsAndTheZeroTimestamp) {
  ISC_TIMESTAMP zero{0, 0};
  ISC_TIMESTAMP moment = Timestamp("2024-01-15 10:07:29");
  ISC_LONG n = 15;
  EXPECT_EQ(Round(&zero, &n), std::nullopt);
  EXPECT_EQ(Round(nullptr, &n), std::nullopt);
  EXPECT_EQ(Round(&moment, nullptr), std::nullopt);
  // A zero time of day on another date is an ordinary moment.
  ISC_TIMESTAMP dayOnly{1, 0};
  EXPECT_EQ(Round(&dayOnly, &n), "1858-11-18 00:00:00.0000");
}

TEST(HexToInt, ReadsOnlyHexDigitsOfAtMost64Bits) {
  const std::string zeros250(250, '0');
  const struct {
    std::string text;
    ISC_INT64 expected;
  } cases[] = {
      {"ff", 255},
      {"FF", 255},
      {"aBcD", 0xABCD},
      {"0", 0},
      {"FFFFFFFFFFFFFFFF", -1},
      {"7FFFFFFFFFFFFFFF", LLONG_MAX},
      {"8000000000000000", LLONG_MIN},
      {"10000000000000000", 0},
      {"0000000000000000001", 1},
      {std::string(239, '0') + "FFFFFFFFFFFFFFFF", -1},
      // Only the first 255 characters count.
      {zeros250 + "12345zz", 0x12345},
      {std::string(255, '0') + "1", 0},
      {"", 0},
      {" 1", 0},
      {"1 ", 0},
      {"0x10", 0},
      {"$10", 0},
      {"-1", 0},
      {"+1", 0},
      {"1g", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text.c_str()), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(HexToInt(nullptr), 0);
}

TEST(IntToHex, WritesUpperCaseDigitsWithoutLeadingZeros) {
  const struct {
    ISC_INT64 value;
    const char* expected;
  } cases[] = {
      {255, "FF"},
      {0, "0"},
      {0xABCDEF, "ABCDEF"},
      {-1, "FFFFFFFFFFFFFFFF"},
      {-256, "FFFFFFFFFFFFFF00"},
      {LLONG_MIN, "8000000000000000"},
      {LLONG_MAX, "7FFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_STREQ(IntToHex(&c.value), c.expected) << c.value;
  EXPECT_EQ(IntToHex(nullptr), nullptr);
}

TEST(Swaps, ReverseTheBytesOfA32BitInteger) {
  const struct {
    ISC_LONG x;
    ISC_LONG swap16;
    ISC_INT64 swap32;
    ISC_LONG swap32s;
  } cases[] = {
      {0x12345678, 0x7856, 0x78563412, 0x78563412},
      {-1, 65535, 4294967295LL, -1},
      {0xFF, 0xFF00, 4278190080LL, -16777216},
      {0x80, 0x8000, 2147483648LL, INT_MIN},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Swap16(&c.x), c.swap16) << c.x;
    EXPECT_EQ(Swap32(&c.x), c.swap32) << c.x;
    EXPECT_EQ(Swap32s(&c.x), c.swap32s) << c.x;
  }
  EXPECT_EQ(Swap16(nullptr), 0);
  EXPECT_EQ(Swap32(nullptr), 0);
  EXPECT_EQ(Swap32s(nullptr), 0);
}

struct FormatCase {
  const char* format;
  const char* args[5];
  std::string expected;
};

std::string Invalid(const std::string& specifier) {
  return "UDF exception: Format '" + specifier + "' invalid or incompatible with argument";
}
std::string Missing(const std::string& specifier) {
  return "UDF exception: No argument for format '" + specifier + "'";
}

TEST(FormatStr, AppliesEachFormatRule) {
  const FormatCase cases[] = {
      {"plain text", {}, "plain text"},
      {"%s and %s", {"x", "y"}, "x and y"},
      {"100%% sure", {}, "100% sure"},
      {"%S", {"upper"}, "upper"},
      // Index, and the specifiers after it continue from there.
      {"%1:s %0:s", {"x", "y"}, "y x"},
      {"%2:s%s|%0:s%s", {"a", "b", "c", "d"}, "cd|ab"},
      // Width pads on the left, or on the right after "-"; it never cuts.
      {"%5s%-5s|", {"ab", "cd"}, "   abcd   |"},
      {"%2s", {"abcdef"}, "abcdef"},
      {"%1:-4s|", {"a", "b"}, "b   |"},
      // A "-" before the index has no effect.
      {"%-1:4s|", {"a", "b"}, "   b|"},
      // Precision cuts; "." alone is 0.
      {"%.2s", {"abcdef"}, "ab"},
      {"%5.2s|", {"abcdef"}, "   ab|"},
      {"[%.s]%s", {"a", "b"}, "[]b"},
      // "*" uses up an argument as the number 0.
      {"%*s", {"x", "y"}, "y"},
      {"[%.*s]%s", {"x", "y", "z"}, "[]z"},
      {"%4:s%*:s", {"a", "b", "c", "d", "e"}, "ea"},
      // Null arguments are empty texts.
      {"[%s][%s]", {nullptr, "b"}, "[][b]"},
      // The format ends inside a specifier: the output ends there.
      {"100%", {}, "100"},
      {"ab%5", {"x"}, "ab"},
      {"ab%1:", {"x"}, "ab"},
      {"ab%-", {"x"}, "ab"},
      {"ab%.", {"x"}, "ab"},
      // Failures keep nothing of the partial output.
      {"x%d", {"1"}, Invalid("%d")},
      {"%s%s%s%s%s%s", {"a", "b", "c", "d", "e"}, Missing("%s")},
      {"%5:s", {"a", "b", "c", "d", "e"}, Missing("%5:s")},
      {"%5:d", {"a", "b", "c", "d", "e"}, Missing("%5:d")},
      {"%4:s%*s", {"a", "b", "c", "d", "e"}, Missing("%*s")},
      {"%0:-1234567890123456789012345678901234d", {"a"}, Invalid("%0:-123456789012345678901234567")},
      {"%9:-00000000000000000000000000000001s", {}, Missing("%9:-000000000000000000000000000")},
  };
  for (const FormatCase& c : cases) {
    const char* result = FormatStr(c.format, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]);
    EXPECT_EQ(result, c.expected) << '"' << c.format << '"';
  }
}

TEST(FormatStr, NullFormatGivesTheEmptyText) {
  EXPECT_STREQ(FormatStr(nullptr, "a", "b", "c", "d", "e"), "");
}

TEST(FormatStr, AWidthOrPrecisionCountsAtMostTheDeclaredResultSize) {
  std::string longText(70000, 'x');
  std::string result = FormatStr("<%s>%-100000s|%.40000s", longText.c_str(), "y", longText.c_str(), nullptr, nullptr);
  EXPECT_EQ(result, "<" + longText + ">y" + std::string(32766, ' ') + "|" + std::string(32767, 'x'));
  EXPECT_EQ(std::string(FormatStr("%2147483647s", "y", nullptr, nullptr, nullptr, nullptr)),
            std::string(32766, ' ') + "y");
}

}  // namespace
