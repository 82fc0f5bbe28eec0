// The number helpers: rounding in extended precision, scaled integers as
// text and as BCD values, numeric texts formatted and rounded as text,
// random digits and bits.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/values/bcd_field_variant.h"
#include "dbclient/values/bcd_scaled.h"
#include "dbclient/values/bits.h"
#include "dbclient/values/format_numeric_text.h"
#include "dbclient/values/number_tables.h"
#include "dbclient/values/random_digits.h"
#include "dbclient/values/round_numeric_text.h"
#include "dbclient/values/round_to_decimals.h"
#include "dbclient/values/scaled_int64.h"
#include "dbclient/values/scaled_int64_text.h"
#include "runtime/convert_error.h"
#include "runtime/data/data_set.h"
#include "runtime/format_settings.h"

namespace dbclient {
namespace {

// TearDown restores the global format settings, so a separator one test changes cannot leak into
// the next.
class NumericTextTest : public ::testing::Test {
 protected:
  void TearDown() override { runtime::FormatSettings = runtime::TFormatSettings{}; }
};

// Exact halves go to the even neighbour: 0.125 to two places gives 0.12 and 0.135 gives 0.14.
// Negative decimals round to tens and beyond: at -2, 1250 gives 1200, 1350 gives 1400, and -1251,
// past the half, gives -1300.
TEST(RoundToDecimals, TheFractionIsRoundedHalfToEvenInExtendedPrecision) {
  const struct {
    int decimals;
    long double value;
    long double rounded;
  } cases[] = {
      {0, 2.5L, 2},       {0, 3.5L, 3},        {0, -2.5L, -2},     {1, 0.25L, 0.2L},
      {1, 0.35L, 0.4L},   {2, 2.345, 2.35L},   {2, 2.345L, 2.35L}, {2, 0.125L, 0.12L},
      {2, 0.135L, 0.14L}, {2, -0.135L, -0.14L}, {18, 0.5L, 0.5L},  {-2, 1250, 1200},
      {-2, 1350, 1400},   {-2, -1251, -1300},  {3, 7, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundToDecimals(c.decimals, c.value), c.rounded) << c.decimals << " " << static_cast<double>(c.value);
  // The double nearest 0.35 lies below it; only the 80-bit 0.35 rounds up.
  EXPECT_EQ(RoundToDecimals(1, 0.35), 0.3L);
  // The allowed decimals run from -18 to 18, the same span PowerOfTen covers; 19 either way
  // throws.
  EXPECT_THROW(RoundToDecimals(19, 1), std::out_of_range);
  EXPECT_THROW(RoundToDecimals(-19, 1), std::out_of_range);
  EXPECT_EQ(PowerOfTen(-18), 1e-18);
  EXPECT_EQ(PowerOfTen(18), 1e18);
}

// The scale places the separator: 12345 at scale 2 is "123.45". Trailing fractional zeros go, and
// so does the separator if nothing is left after it: 100 gives "1" and 120 gives "1.2". INT64_MIN
// at scale 18 comes out whole.
TEST(ScaledInt64ToText, ExactTextWithoutTrailingFractionalZeros) {
  const struct {
    int scale;
    int64_t value;
    const char* text;
  } cases[] = {
      {2, 12345, "123.45"}, {2, 100, "1"},   {2, 120, "1.2"},  {3, -5, "-0.005"},
      {0, 42, "42"},        {4, 10000, "1"}, {1, -10, "-1"},   {5, 0, "0"},
      {-2, 7, "7"},         {18, INT64_MIN, "-9.223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaledInt64ToText(c.scale, '.', c.value), c.text) << c.text;
  // The separator is a parameter, not read from the format settings.
  EXPECT_EQ(ScaledInt64ToText(2, ',', 150), "1,5");
}

TEST(BcdScaled, ScaledIntegersTravelThroughBcdValues) {
  runtime::TBcd bcd;
  // -123 at scale 2 becomes the BCD value -1.23, and reading it back gives the same integer and
  // scale.
  ASSERT_TRUE(Int64ToBcdScaled(2, bcd, -123));
  EXPECT_EQ(bcd.Precision, 32);
  EXPECT_EQ(bcd.SignSpecialPlaces, 0x82);
  EXPECT_EQ(runtime::BcdToStr(bcd), "-1.23");
  int64_t value = 0;
  int scale = -1;
  ASSERT_TRUE(BcdToInt64Scaled(bcd, value, scale));
  EXPECT_EQ(value, -123);
  EXPECT_EQ(scale, 2);

  // Both ends of the 64-bit range and zero come back unchanged.
  for (int64_t extreme : {INT64_MIN, INT64_MAX, int64_t{0}}) {
    ASSERT_TRUE(Int64ToBcdScaled(0, bcd, extreme));
    ASSERT_TRUE(BcdToInt64Scaled(bcd, value, scale));
    EXPECT_EQ(value, extreme);
  }
  runtime::TBcd untouched = bcd;
  // A scale of 33 is refused, and the BCD is left as it was.
  EXPECT_FALSE(Int64ToBcdScaled(33, bcd, 1));
  EXPECT_EQ(bcd.SignSpecialPlaces, untouched.SignSpecialPlaces);
}

TEST(BcdScaled, ReadingGivesZeroForEmptyAndSpecialValuesAndRefusesWhatDoesNotFit) {
  int64_t value = 77;
  int scale = 9;
  runtime::TBcd empty;
  // An empty BCD reads as 0 and leaves scale as it was.
  EXPECT_TRUE(BcdToInt64Scaled(empty, value, scale));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(scale, 9);

  runtime::TBcd special = runtime::StrToBcd("12.5");
  special.SignSpecialPlaces = 64;
  value = 77;
  EXPECT_TRUE(BcdToInt64Scaled(special, value, scale));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(scale, 64);

  value = 77;
  // 2^63 does not fit and leaves value at 77; -2^63 fits exactly.
  EXPECT_FALSE(BcdToInt64Scaled(runtime::StrToBcd("9223372036854775808"), value, scale));
  EXPECT_EQ(value, 77);
  EXPECT_TRUE(BcdToInt64Scaled(runtime::StrToBcd("-9223372036854775808"), value, scale));
  EXPECT_EQ(value, INT64_MIN);
  // The fraction's digit count becomes the scale: "1234.567" gives 1234567 at scale 3.
  EXPECT_TRUE(BcdToInt64Scaled(runtime::StrToBcd("1234.567"), value, scale));
  EXPECT_EQ(value, 1234567);
  EXPECT_EQ(scale, 3);
  runtime::TBcd too_long;
  too_long.Precision = 65;
  EXPECT_FALSE(BcdToInt64Scaled(too_long, value, scale));
}

// Going from scale 3 to 2 divides by 10 with halves to even: 1235 (123.5) gives 124 and 1225
// (122.5) gives 122. Raising the scale multiplies instead: -922337203685477580 × 10 is
// -9223372036854775800, which is INT64_MIN + 8. A drop of 40 places just gives 0.
TEST(ScaledInt64, RescalingIsExactRoundsHalfToEvenAndRefusesWhatLeaves64Bits) {
  const struct {
    int64_t value;
    int from, to;
    int64_t result;
  } exact[] = {
      {1234, 2, 4, 123400},      {1235, 3, 2, 124},        {1225, 3, 2, 122},
      {-1235, 3, 2, -124},       {-1225, 3, 2, -122},      {1226, 3, 2, 123},
      {7, 0, 0, 7},              {0, 0, 40, 0},            {INT64_MAX, 19, 0, 1},
      {INT64_MIN, 19, 0, -1},    {INT64_MAX, 40, 0, 0},    {-922337203685477580, 0, 1, INT64_MIN + 8},
      {5, 1, 0, 0},              {15, 1, 0, 2},            {-25, 1, 0, -2},
  };
  for (const auto& c : exact) {
    int64_t result = 0;
    ASSERT_TRUE(RescaleInt64(c.value, c.from, c.to, result)) << c.value;
    EXPECT_EQ(result, c.result) << c.value << " " << c.from << " " << c.to;
  }
  int64_t untouched = 42;
  // 922337203685477581 × 10 overflows, and moving -1 to scale 19 needs 10^19. Both are refused and
  // leave the result untouched.
  EXPECT_FALSE(RescaleInt64(922337203685477581, 0, 1, untouched));
  EXPECT_FALSE(RescaleInt64(-1, 0, 19, untouched));
  EXPECT_EQ(untouched, 42);

  int64_t rounded = 0;
  // Halves go to even here too: 2.5 gives 2 and -3.5 gives -4.
  ASSERT_TRUE(RoundToInt64(2.5L, rounded));
  EXPECT_EQ(rounded, 2);
  ASSERT_TRUE(RoundToInt64(-3.5L, rounded));
  EXPECT_EQ(rounded, -4);
  // -2^63 fits and +2^63 does not; NaN is refused.
  ASSERT_TRUE(RoundToInt64(-9223372036854775808.0L, rounded));
  EXPECT_EQ(rounded, INT64_MIN);
  EXPECT_FALSE(RoundToInt64(9223372036854775808.0L, rounded));
  EXPECT_FALSE(RoundToInt64(std::numeric_limits<long double>::quiet_NaN(), rounded));
  EXPECT_EQ(IntegerPowerOfTen(0), 1);
  EXPECT_EQ(IntegerPowerOfTen(18), 1000000000000000000);
  EXPECT_THROW(IntegerPowerOfTen(19), std::out_of_range);
}

// A row without a value gives an empty variant. After posting -12.5 and editing to 7, the current
// value is "7" and the old value is "-12.5", both as strings that follow the current decimal
// separator.
TEST(BcdFieldToVariant, TheCurrentOrTheOldValueAsTextAndEmptyWithoutValue) {
  runtime::TDataSet data_set;
  auto& field = runtime::MakeOwned<runtime::TBCDField>(data_set);
  field.SetFieldName("N");
  data_set.FieldDefs().push_back({"N", runtime::ftBCD, 4});
  field.SetDataSet(&data_set);
  data_set.Open();
  data_set.Insert();
  EXPECT_TRUE(BcdFieldToVariant(field, false).IsEmpty());
  field.SetAsString("-12.5");
  data_set.Post();
  data_set.Edit();
  field.SetAsString("7");
  const runtime::Variant current = BcdFieldToVariant(field, false);
  EXPECT_EQ(current.VarType(), runtime::varString);
  EXPECT_EQ(current.ToString(), "7");
  runtime::FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(BcdFieldToVariant(field, true).ToString(), "-12,5");
  runtime::FormatSettings = runtime::TFormatSettings{};
  // Reading the old value leaves the data set in edit state, so the state it was in is restored.
  EXPECT_EQ(data_set.State(), runtime::dsEdit);
  // Already in the old-value state: read there, and stay there.
  data_set.SetTempState(runtime::dsOldValue);
  EXPECT_EQ(BcdFieldToVariant(field, true).ToString(), "-12.5");
  EXPECT_EQ(data_set.State(), runtime::dsOldValue);
}

// Halves go away from zero: "1.25" and "-1.25" give "1.3" and "-1.3". Where rounding up carries,
// the zeros it leaves are dropped: "1.196" gives "1.2" and "9.96" gives "10". Without a carry the
// digits are kept: "1.2049" gives "1.20". Texts with fewer decimals than asked, such as "1.5" to
// 3, stay as they are.
TEST_F(NumericTextTest, RoundingAsTextCarriesAcrossTheSeparator) {
  const struct {
    const char* text;
    int decimals;
    const char* rounded;
  } cases[] = {
      {"1.2049", 2, "1.20"}, {"-0.04", 1, "-0.0"}, {"1.25", 1, "1.3"},   {"9.6", 0, "10"},
      {"-1.25", 1, "-1.3"},  {"1.196", 2, "1.2"},  {"9.96", 1, "10"},    {"12", 1, "12"},
      {"1.5", 3, "1.5"},     {"1.5", 1, "1.5"},    {"99.99", 1, "100"},  {"+0.95", 1, "+1"},
      {"1.24", 0, "1"},      {"0.5", 0, "1"},      {"10.96", 0, "11"},   {"5.", 0, "5."},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundNumericText(c.text, c.decimals), c.rounded) << c.text;
  runtime::FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(RoundNumericText("1,25", 1), "1,3");
  // With ',' as the separator, a '.' in the text is not accepted as one and throws.
  EXPECT_THROW(RoundNumericText("1.25", 1), runtime::EConvertError);
  // An empty text, a lone sign, no leading digit, two separators, an exponent or letters all
  // throw.
  for (const char* text : {"", "-", ".5", "1.2.3", "1e5", "abc", "1,2,3"})
    EXPECT_THROW(RoundNumericText(text, 1), runtime::EConvertError) << text;
}

// Sections split by ';' serve positive, negative and zero values. A negative section replaces the
// sign, so "(#,##0.00)" turns -1234.5 into "(1,234.50)".
TEST_F(NumericTextTest, TheSevenFormatExamplesByteForByte) {
  const struct {
    const char* format;
    const char* text;
    const char* result;
  } cases[] = {
      {"#,##0.00", "1234567.5", "1,234,567.50"},
      {"#,##0.00", "-1234.5", "-1,234.50"},
      {"#,##0.00;(#,##0.00)", "-1234.5", "(1,234.50)"},
      {"0.00;-0.00;zero", "0.00", "zero"},
      {"0.00 EUR", "2.345", "2.35 EUR"},
      {".00", "0.5", ".50"},
      {"#,##0.##", "1234", "1,234"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumericText(c.format, c.text), c.result) << c.format;
}

// An empty format gives the text back, and one of only blanks gives "". Text without placeholders
// is printed as it is. With no zero section a zero uses the first one, and an empty negative
// section gives "-3" unchanged. A leading '+' is kept, and at most 19 fractional digits are
// written even when the format asks for more.
TEST_F(NumericTextTest, FormatsWithoutPlaceholdersAndSectionsChooseBySign) {
  const struct {
    const char* format;
    const char* text;
    const char* result;
  } cases[] = {
      {"", "-12.5", "-12.5"},
      {"   ", "1", ""},
      {" \t ", "1", ""},
      {"0;-0;zero; ", "0", "zero"},
      {"N/A", "1", "N/A"},
      {"N/A ;", "1", "N/A"},
      {"0.00;-0.00;zero", "0", "zero"},
      {"0.00;-0.00", "0.00", "0.00"},
      {"0.00;[0.00];zero", "-0.5", "[0.50]"},
      {"0.00;[0.00];zero", "+2", "+2.00"},
      {"0.00;;zero", "-3", "-3"},
      {"0.0", "1.25", "1.3"},
      {"0", "2.5", "3"},
      {"#", "1234.4", "1234"},
      {"#,##0", "-1234567", "-1,234,567"},
      {"#,##0", "123", "123"},
      {"$ #,##0.00", "1000", "$ 1,000.00"},
      {"0.00", "1.196", "1.20"},
      {"0.0", "9.96", "10.0"},
      {"0.####", "3", "3"},
      {"0.00", "1." , "1.00"},
      {"0.000000000000000000000000", "1.5", "1.5000000000000000000"},
      {".##", "0.5", ".5"},
      {"#.##", "0.5", "0.5"},
      {".##", "-0.5", "-.5"},
      {"0 .00", "1.5", "1 .50"},
      {"0. x00", "1.5", "1. x50"},
      {"0.x0", "1.5", "1.5"},
      {"0.0x0", "1.257", "1.257"},
      {"0.0x0", "1.2575", "1.258"},
      {"0.00", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumericText(c.format, c.text), c.result) << "'" << c.format << "' " << c.text;
}

// Both separators come from the format settings, and a '.' in the text is then refused.
TEST_F(NumericTextTest, TheLocaleSuppliesBothSeparators) {
  runtime::FormatSettings.DecimalSeparator = ',';
  runtime::FormatSettings.ThousandSeparator = '.';
  EXPECT_EQ(FormatNumericText("#,##0.00", "1234567,5"), "1.234.567,50");
  EXPECT_EQ(FormatNumericText(".00", "0,5"), ",50");
  EXPECT_EQ(FormatNumericText("0.00;-0.00;zero", "0,00"), "zero");
  EXPECT_THROW(FormatNumericText("0.00", "1.5"), runtime::EConvertError);
  EXPECT_THROW(FormatNumericText("0.00", "x"), runtime::EConvertError);
}

TEST(RandomDigits, ExactlyTheAskedNumberOfDigitsAlsoFromManyThreads) {
  // A zero or negative count gives "".
  EXPECT_EQ(RandomDigits(0), "");
  EXPECT_EQ(RandomDigits(-3), "");
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  // Each thread counts its failures in its own slot of wrong, so the threads never write the same
  // element.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 2000; ++i) {
        std::string digits = RandomDigits(25);
        if (digits.size() != 25 || digits.find_first_not_of("0123456789") != std::string::npos)
          ++wrong[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
  // Two 40-digit draws are equal only with odds of 10^-40.
  EXPECT_NE(RandomDigits(40), RandomDigits(40));
}

TEST(RandomDigits, RangesIncludeTheLowAndExcludeTheHighBound) {
  // The low bound is included and the high one excluded: (5, 6) can only give 5. Equal bounds give
  // that value, and reversed bounds are swapped: (10, 7) gives 7 to 9.
  EXPECT_EQ(RandomInRange(5, 5), 5);
  EXPECT_EQ(RandomInRange(5, 6), 5);
  for (int i = 0; i < 1000; ++i) {
    int value = RandomInRange(-3, 3);
    EXPECT_GE(value, -3);
    EXPECT_LT(value, 3);
    int swapped = RandomInRange(10, 7);
    EXPECT_GE(swapped, 7);
    EXPECT_LT(swapped, 10);
  }
  // Even the widest range never returns INT_MAX.
  int extreme = RandomInRange(INT_MIN, INT_MAX);
  EXPECT_LT(extreme, INT_MAX);
}

TEST(Bits, SingleBitsThroughTheMaskTable) {
  // Setting bit 7 of 0x0F gives 0x8F, and clearing bit 0 gives 0x0E. Positions outside 0 to 7
  // leave the value unchanged.
  EXPECT_EQ(ChangeBit(0x0F, 7, true), 0x8F);
  EXPECT_EQ(ChangeBit(0x0F, 0, false), 0x0E);
  EXPECT_EQ(ChangeBit(0x0F, 8, true), 0x0F);
  EXPECT_EQ(ChangeBit(0x0F, -1, false), 0x0F);
  EXPECT_EQ(IsBitSet(0x80, 7), 1);
  EXPECT_EQ(IsBitSet(0x80, 6), 0);
  // IsBitSet gives 0 for any position outside 0 to 7, even when every low bit is set.
  EXPECT_EQ(IsBitSet(0xFF, 8), 0);
  EXPECT_EQ(IsBitSet(0xFF, 31), 0);
  EXPECT_EQ(IsBitSet(0xFF, -1), 0);
}

}  // namespace
}  // namespace dbclient
