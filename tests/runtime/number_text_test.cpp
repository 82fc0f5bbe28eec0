// Numbers as text: the general float text, the readers with their blanks,
// separators and refusals, currency amounts and BCD values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/bcd.h"
#include "runtime/convert_error.h"
#include "runtime/currency.h"
#include "runtime/format_settings.h"
#include "runtime/number_text.h"

namespace runtime {
namespace {

class NumberTextTest : public ::testing::Test {
 protected:
  void TearDown() override { FormatSettings = TFormatSettings{}; }
};

TEST_F(NumberTextTest, TheLocaleStartsWithPointCommaIsoDatesAndTwoCurrencyDecimals) {
  TFormatSettings defaults;
  // These are the values every test gets back after TearDown resets FormatSettings.
  EXPECT_EQ(defaults.DecimalSeparator, '.');
  EXPECT_EQ(defaults.ThousandSeparator, ',');
  EXPECT_EQ(defaults.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(defaults.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(defaults.CurrencyDecimals, 2);
}

TEST_F(NumberTextTest, FloatsShowFifteenSignificantDigitsInPlainOrShortExponentNotation) {
  const std::pair<long double, const char*> cases[] = {
      {123.45L, "123.45"},   {0.1L + 0.2L, "0.3"}, {1e15L, "1E15"},        {123456789012345.0L, "123456789012345"},
      {0.0001L, "0.0001"},   {0.00001L, "1E-5"},   {-2.5e-20L, "-2.5E-20"}, {0, "0"},
      {1.0L / 3, "0.333333333333333"},
  };
  // Fifteen significant digits are shown: 0.1 + 0.2 rounds to 0.3 and 1/3 stops after fifteen 3s.
  // 123456789012345 fits in fifteen digits and stays plain, 1e15 needs sixteen and switches to
  // exponent form; small values switch below 0.0001, and the exponent has no plus sign or leading
  // zeros.
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStr(value), text);
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  FormatSettings.DecimalSeparator = ',';
  // The output uses the current decimal separator.
  EXPECT_EQ(FloatToStr(-1.5L), "-1,5");
}

TEST_F(NumberTextTest, ReadersSkipBlanksAndRefuseEverythingElse) {
  // Spaces and tabs around the number are skipped and a leading plus is accepted.
  EXPECT_EQ(StrToInt(" \t-42 "), -42);
  EXPECT_EQ(StrToInt("+7"), 7);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToFloat(" 1.5E3 "), 1500);
  EXPECT_EQ(StrToFloat("-.5"), -0.5L);
  // Refused are a blank inside the number, a doubled sign, a hex prefix, 2147483648 (one past the
  // 32-bit maximum) and a fraction.
  for (const char* text : {"", "1 2", "++1", "0x10", "2147483648", "1.5"}) {
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
  }
  // "1,5" is refused because the separator is still a point, "1e99999" overflows, and "nan" is not
  // accepted as text.
  for (const char* text : {"", ".", "1e", "1.2.3", "1,5", "1e99999", "nan"}) {
    EXPECT_THROW(StrToFloat(text), EConvertError) << text;
  }
  FormatSettings.DecimalSeparator = ',';
  // With a comma as separator the comma is read and the point is refused.
  EXPECT_EQ(StrToFloat("1,5"), 1.5L);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  try {
    StrToFloat("1.5");
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'1.5' is not a valid floating point value");
  }
}

TEST_F(NumberTextTest, CurrencyRoundsToFourPlacesHalvesToEven) {
  // Raw currency is the value times 10000, rounded half to even: 1.23456 gives 12345.6 and rounds
  // to 12346, 0.00005 gives 0.5 and rounds to 0, 0.00015 gives 1.5 and rounds to 2.
  EXPECT_EQ(Currency::FromExtended(1.23456L).Raw(), 12346);
  EXPECT_EQ(Currency::FromExtended(0.00005L).Raw(), 0);
  EXPECT_EQ(Currency::FromExtended(0.00015L).Raw(), 2);
  EXPECT_EQ(Currency::FromExtended(-12.3456L).Raw(), -123456);
  // 1e16 times 10000 is larger than INT64_MAX and is refused, as is NaN.
  EXPECT_THROW(Currency::FromExtended(1e16L), EConvertError);
  EXPECT_THROW(Currency::FromExtended(std::nanl("")), EConvertError);
  EXPECT_EQ(Currency::FromRaw(123400).ToString(), "12.34");
  // The text keeps all four places and drops trailing zeros, so -50 prints as -0.005 although
  // CurrencyDecimals is 2.
  EXPECT_EQ(Currency::FromRaw(-50).ToString(), "-0.005");
  EXPECT_EQ(Currency::FromRaw(0).ToString(), "0");
}

TEST_F(NumberTextTest, BcdValuesKeepEveryDigitAndTheirPlaces) {
  TBcd value = StrToBcd(" -001234.5600 ");
  // Leading zeros and blanks are dropped, but trailing zeros count: the digits 12345600 give a
  // precision of 8, with 4 places and the sign bit 0x80.
  EXPECT_EQ(value.Precision, 8);
  EXPECT_EQ(value.SignSpecialPlaces, 0x80 | 4);
  EXPECT_EQ(BcdDigit(value, 0), 1);
  EXPECT_EQ(BcdDigit(value, 7), 0);
  // The text drops the trailing zeros that the value keeps.
  EXPECT_EQ(BcdToStr(value), "-1234.56");

  // A negative zero prints as "0", a plus sign and a trailing point are accepted, and a 39-digit
  // value keeps every digit.
  const std::pair<const char*, const char*> round_trips[] = {
      {"0", "0"},     {"-0.000", "0"}, {"0.05", "0.05"}, {"+12.", "12"},
      {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
  };
  for (const auto& [text, shown] : round_trips) EXPECT_EQ(BcdToStr(StrToBcd(text)), shown) << text;
  // Refused are texts with no digits, two points, an exponent, a comma while the separator is a
  // point, and digit runs of these lengths.
  const std::string refused[] = {"", "-", ".", "1.2.3", "1e5", "1,5", std::string(65, '9'), "0." + std::string(64, '1')};
  for (const std::string& text : refused) {
    TBcd unused;
    EXPECT_FALSE(TryStrToBcd(text, unused)) << text;
  }
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(BcdToStr(StrToBcd("0,5")), "0,5");
  TBcd special;
  special.Precision = 3;
  // A value with the bit 64 set prints as "0".
  special.SignSpecialPlaces = 64;
  EXPECT_EQ(BcdToStr(special), "0");
}

}  // namespace
}  // namespace runtime
