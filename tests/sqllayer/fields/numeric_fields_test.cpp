// The layer's BCD and float fields on rows held in memory: exact scaled
// values in every form, the range errors of scaled integers and of
// MinValue/MaxValue, the general error that names the field, and the range
// of NUMERIC columns stored as 16- and 32-bit integers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dbclient/vd_errors.h"
#include "dbclient/values/bcd_field_variant.h"
#include "runtime/data/field_error.h"
#include "runtime/format_settings.h"
#include "sqllayer/fields/bcd_field.h"
#include "sqllayer/fields/float_field.h"
#include "tests/sqllayer/fields/memory_data_set.h"

namespace sqllayer {
namespace {

using runtime::Currency;
using runtime::Variant;

// Each test adds its fields to the fixture's in-memory dataset before Insert opens it, because Add
// registers a field definition for every data field.
class BcdFieldTest : public MemoryDataSetTest {
 protected:
  // Add records the field definition with the size the field had before SetSize. The size set here
  // is the value's scale: size 2 stores 12.34 as 1234.
  TVdBCDField& AddBcd(int size, const char* name = "Field1") {
    TVdBCDField& field = Add<TVdBCDField>(name);
    field.SetSize(size);
    return field;
  }
  // The stored integer.
  static int64_t Raw(const TVdBCDField& field) {
    // The -1 survives only if ReadScaledValue fails, which the EXPECT_TRUE reports as well.
    int64_t raw = -1;
    EXPECT_TRUE(field.ReadScaledValue(raw));
    return raw;
  }
  // The message of what `action` raises.
  template <class Error, class Action>
  static std::string Raised(Action action) {
    // Returns the message of an Error. An exception of another type propagates and fails the test,
    // and no exception gives "nothing raised", which no expectation matches.
    try {
      action();
    } catch (const Error& error) {
      return error.what();
    }
    return "nothing raised";
  }
};

// At size 2 the text 12.34 is kept as the integer 1234. Currency carries four decimals, so the
// same amount is the raw 123400.
TEST_F(BcdFieldTest, SizeTwoReadsTheScaledIntegerExactlyInEveryForm) {
  TVdBCDField& field = AddBcd(2);
  Insert();
  field.SetAsString("12.34");
  EXPECT_EQ(Raw(field), 1234);
  EXPECT_EQ(field.AsString(), "12.34");
  EXPECT_EQ(field.AsCurrency(), Currency::FromRaw(123400));
  const Variant value = field.AsVariant();
  EXPECT_EQ(value.VarType(), runtime::varDouble);
  EXPECT_EQ(value.ToDouble(), 12.34);
  EXPECT_EQ(field.AsFloat(), 12.34);
  // AsInteger drops the fraction: 12.34 gives 12, and -12.99 below gives -12 through GetAsInt64,
  // so the cut is toward zero.
  EXPECT_EQ(field.AsInteger(), 12);
  EXPECT_EQ(field.GetText(true), "12.34");
  field.SetDisplayFormat("#,##0.000");
  EXPECT_EQ(field.GetText(true), "12.340");
  // Without an edit format the edit text uses the display format as well.
  EXPECT_EQ(field.GetText(false), "12.340");
  field.SetEditFormat("0.0");
  EXPECT_EQ(field.GetText(false), "12.3");
  EXPECT_EQ(dbclient::BcdFieldToVariant(field, false).ToString(), "12.34");
  // Raw 120000 is 12.0000, which is stored as 1200 and shown as "12" without decimals.
  field.SetAsCurrency(Currency::FromRaw(120000));
  EXPECT_EQ(Raw(field), 1200);
  EXPECT_EQ(field.AsString(), "12");
  field.SetAsString("-12.99");
  EXPECT_EQ(field.GetAsInt64(), -12);
  EXPECT_EQ(field.GetExtendedValue(), -12.99L);
  // Texts follow the global FormatSettings. The fixture's destructor resets them so that this
  // change doesn't reach later tests.
  runtime::FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(field.AsString(), "-12,99");
}

TEST_F(BcdFieldTest, SizeZeroKeepsIntegersBeyondADoubleExact) {
  TVdBCDField& field = AddBcd(0);
  Insert();
  // 2^53 + 1 = 9007199254740993 is the first integer a double can't hold. The exact text and the
  // Int64 variant show that at size 0 the value never passes through a double.
  const int64_t beyond_double = (int64_t{1} << 53) + 1;
  field.SetAsInt64(beyond_double);
  EXPECT_EQ(field.AsString(), "9007199254740993");
  EXPECT_EQ(field.GetText(true), "9007199254740993");
  const Variant value = field.AsVariant();
  EXPECT_EQ(value.VarType(), runtime::varInt64);
  EXPECT_EQ(value.ToInt64(), beyond_double);
  field.SetDisplayFormat("#,##0");
  EXPECT_EQ(field.GetText(true), "9,007,199,254,740,993");
  field.SetAsVariant(Variant(beyond_double - 2));
  EXPECT_EQ(Raw(field), beyond_double - 2);
  field.SetAsCurrency(Currency::FromRaw(25000));  // 2.5 rounds to the even 2
  EXPECT_EQ(Raw(field), 2);
}

TEST_F(BcdFieldTest, SizeSixGoesThroughCurrencyOutsideBigintColumns) {
  TVdBCDField& field = AddBcd(6);
  Insert();
  // FromExtended keeps four decimals, so 1.23456 becomes 1.2346, which at six places is 1234600.
  field.SetAsCurrency(Currency::FromExtended(1.23456L));
  EXPECT_EQ(Raw(field), 1234600);
  // Without a BIGINT column the text is read as currency (four decimals).
  EXPECT_EQ(field.GetColumnSqlType(), 480);
  field.SetAsString("1.234567");
  EXPECT_EQ(Raw(field), 1234600);
  // A TBcd bypasses currency: 1.2345675 is rounded at the sixth place to 1.234568.
  field.SetAsBCD(runtime::StrToBcd("1.2345675"));
  EXPECT_EQ(Raw(field), 1234568);
  // A string variant is not read as currency either, so 0.0000024 keeps the scaled value 2.
  // AsCurrency then rounds 0.000002 to zero at four decimals.
  field.SetAsVariant(Variant("0.0000024"));
  EXPECT_EQ(Raw(field), 2);
  EXPECT_EQ(field.AsVariant().VarType(), runtime::varDouble);
  EXPECT_EQ(field.AsCurrency(), Currency::FromRaw(0));
  field.SetAsVariant(Variant(Currency::FromRaw(12346)));
  EXPECT_EQ(Raw(field), 1234600);
  // AsString drops trailing zeros: 1234600 shows as 1.2346.
  EXPECT_EQ(field.AsString(), "1.2346");
  // A currency amount shows in the locale's currency format, and is edited
  // in fixed notation, both with the locale's currency decimals.
  field.SetCurrency(true);
  // From the fixture's initial settings the test expects a dollar sign and two decimals. Setting
  // CurrencyDecimals to 0 below cuts the edit text to 1.
  EXPECT_EQ(field.GetText(true), "$1.23");
  EXPECT_EQ(field.GetText(false), "1.23");
  runtime::FormatSettings.CurrencyDecimals = 0;
  EXPECT_EQ(field.GetText(false), "1");
}

TEST_F(BcdFieldTest, ACurrencyAmountFollowsTheLocalesCurrencyFormats) {
  TVdBCDField& field = AddBcd(2);
  field.SetCurrency(true);
  Insert();
  // Each raw is in hundredths for this size-2 field and is multiplied by 100 into the four-decimal
  // currency raw: 123450 is 1234.50 and -5 is -0.05.
  const struct {
    int64_t raw;
    int format;
    int negative_format;
    const char* text;
  } cases[] = {
      {123450, 0, 0, "$1,234.50"}, {-123450, 0, 0, "($1,234.50)"}, {123450, 3, 0, "1,234.50 $"},
      {-5, 1, 8, "-0.05 $"},       {-5, 0, 1, "-$0.05"},           {0, 2, 0, "$ 0.00"},
  };
  for (const auto& c : cases) {
    runtime::FormatSettings.CurrencyFormat = c.format;
    runtime::FormatSettings.NegCurrFormat = c.negative_format;
    field.SetAsCurrency(Currency::FromRaw(c.raw * 100));
    EXPECT_EQ(field.GetText(true), c.text) << c.raw << " " << c.format << " " << c.negative_format;
  }
}

// MinValue 0 and MaxValue raw 1000000, which is 100.0000, bound the amount after it is rounded to
// two places.
TEST_F(BcdFieldTest, MinAndMaxValueCheckTheAmountRoundedToSize) {
  TVdBCDField& field = AddBcd(2);
  field.SetMinValue(Currency());
  field.SetMaxValue(Currency::FromRaw(1000000));
  Insert();
  // 100.004 rounds to 100.00 and passes, while 100.006 below rounds to 100.01 and is refused.
  field.SetAsCurrency(Currency::FromExtended(100.004L));
  EXPECT_EQ(Raw(field), 10000);
  // Without a handler of its own, the error text starts with the owner's and the field's name and
  // a CRLF. The stored value stays 10000.
  EXPECT_EQ(Raised<std::runtime_error>([&] { field.SetAsCurrency(Currency::FromExtended(100.006L)); }),
            "DataModule1.Field1\r\n100.01 is not a valid value for field 'Field1'. The allowed range is 0 to 100");
  EXPECT_EQ(Raw(field), 10000);
  EXPECT_THROW(field.SetAsFloat(-0.01), std::runtime_error);
  // With a handler of its own the field lets the range error through as it is.
  field.OnValidate = [](runtime::TField&) {};
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { field.SetAsString("100.006"); }),
            "100.01 is not a valid value for field 'Field1'. The allowed range is 0 to 100");
  // A field with a component name of its own is named by it.
  field.OnValidate = nullptr;
  field.SetName("Amount");
  // substr(0, 21) keeps "DataModule1.Amount", the CRLF and the first digit of 101, so only the
  // prefix is checked.
  EXPECT_EQ(Raised<std::runtime_error>([&] { field.SetAsInteger(101); }).substr(0, 21), "DataModule1.Amount\r\n1");
}

// Size 18 scales by 10^18, so the range is the 64-bit integer bounds with 18 decimals, and even 10
// (10^19 scaled) overflows.
TEST_F(BcdFieldTest, ValuesWhoseScaledIntegerLeaves64BitsRaiseTheRangeError) {
  TVdBCDField& wide = AddBcd(18, "Wide");
  TVdBCDField& whole = AddBcd(0, "Whole");
  TVdBCDField& cents = AddBcd(2, "Cents");
  Insert();
  const std::string range = " is not a valid value for field 'Wide'. The allowed range is -9.223372036854775808 to "
                            "9.223372036854775807";
  EXPECT_EQ(Raised<std::runtime_error>([&] { wide.SetAsCurrency(Currency::FromRaw(100000)); }),
            "DataModule1.Wide\r\n10" + range);
  EXPECT_EQ(Raised<std::runtime_error>([&] { wide.SetAsInt64(10); }), "DataModule1.Wide\r\n10" + range);
  // The variant and TBcd setters raise the bare EFieldError text without the name prefix.
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { wide.SetAsVariant(Variant(10.0)); }), "10" + range);
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { wide.SetAsBCD(runtime::StrToBcd("10")); }), "10" + range);
  // None of the four refused values was stored.
  EXPECT_TRUE(wide.IsNull());
  // At two places, 92233720368547758.08 scales to 9223372036854775808, one past INT64_MAX. The
  // same negative amount is exactly INT64_MIN and is kept.
  EXPECT_THROW(cents.SetAsBCD(runtime::StrToBcd("92233720368547758.08")), runtime::EFieldError);
  EXPECT_THROW(cents.SetAsBCD(runtime::StrToBcd("123456789012345678901")), runtime::EFieldError);
  cents.SetAsBCD(runtime::StrToBcd("-92233720368547758.08"));
  EXPECT_EQ(cents.AsString(), "-92233720368547758.08");
  // The stored value fits in 64 bits but not in currency, so reading it as currency raises the
  // range error.
  EXPECT_THROW(cents.AsCurrency(), runtime::EFieldError);
  whole.SetAsInt64(INT64_MAX);
  EXPECT_EQ(whole.AsString(), "9223372036854775807");
  EXPECT_THROW(whole.AsCurrency(), runtime::EFieldError);
  // Text that is not a number raises a database error, and the previous value stays.
  EXPECT_EQ(Raised<dbclient::EDatabaseError>([&] { whole.SetAsVariant(Variant("twelve")); }),
            "Invalid value for field 'Whole'");
  EXPECT_EQ(whole.AsString(), "9223372036854775807");
}

TEST_F(BcdFieldTest, TheRangeErrorShowsTheValueOutsideTheRangeItShows) {
  TVdBCDField& four = AddBcd(4, "Four");
  TVdBCDField& two = AddBcd(2, "Two");
  TVdBCDField& limited = AddBcd(4, "Limited");
  // Only MaxValue is set, yet the expected message gives the range as 0 to 100000000000.0001,
  // which is raw 1000000000000001.
  limited.SetMaxValue(Currency::FromRaw(1000000000000001));
  Insert();
  const std::string four_range = " is not a valid value for field 'Four'. The allowed range is "
                                 "-922337203685477.5808 to 922337203685477.5807";
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { four.SetAsBCD(runtime::StrToBcd("922337203685477.5808")); }),
            "922337203685477.5808" + four_range);
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { four.SetAsBCD(runtime::StrToBcd("-922337203685477.58081")); }),
            "-922337203685477.58081" + four_range);
  // The range error quotes a TBcd with all its digits, but this double only as 922337203685478.
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { four.SetAsVariant(Variant(922337203685477.6)); }),
            "922337203685478" + four_range);
  // Two places hold more than a currency amount.
  two.SetAsBCD(runtime::StrToBcd("92233720368547758.07"));
  EXPECT_EQ(Raised<runtime::EFieldError>([&] { two.AsCurrency(); }),
            "92233720368547758.07 is not a valid value for field 'Two'. The allowed range is "
            "-922337203685477.5808 to 922337203685477.5807");
  // Raw 1000000000000002 is one ten-thousandth over the maximum.
  EXPECT_EQ(Raised<std::runtime_error>([&] { limited.SetAsCurrency(Currency::FromRaw(1000000000000002)); }),
            "DataModule1.Limited\r\n100000000000.0002 is not a valid value for field 'Limited'. The allowed range "
            "is 0 to 100000000000.0001");
}

TEST_F(BcdFieldTest, ClearingAssigningAndTheOldValue) {
  TVdBCDField& field = AddBcd(2);
  TVdBCDField& other = AddBcd(4, "Other");
  TVdBCDField& calculated = Add<TVdBCDField>("Calc", runtime::fkCalculated);
  Insert();
  field.SetAsString("1.5");
  // Assign copies the value across different sizes, and further down a null source makes the
  // target null too.
  other.Assign(field);
  EXPECT_EQ(other.AsString(), "1.5");
  // An empty string sets the BCD field to null.
  field.SetAsString("");
  EXPECT_TRUE(field.IsNull());
  other.Assign(field);
  EXPECT_TRUE(other.IsNull());
  field.SetAsString("7.25");
  // Post then Edit makes 7.25 the old value: BcdFieldToVariant with true reads it, and with false
  // reads the current 8.
  data_set_.Post();
  data_set_.Edit();
  field.SetAsString("8");
  EXPECT_EQ(dbclient::BcdFieldToVariant(field, true).ToString(), "7.25");
  EXPECT_EQ(dbclient::BcdFieldToVariant(field, false).ToString(), "8");
  EXPECT_EQ(data_set_.State(), runtime::dsEdit);
  // A calculated field is the base field: a TBcd of four places via currency.
  calculated.SetAsString("2.123456");
  // 2.123456 goes through currency and is kept as 2.1235.
  EXPECT_EQ(calculated.AsString(), "2.1235");
  EXPECT_EQ(calculated.GetAsInt64(), 2);
  EXPECT_EQ(calculated.GetExtendedValue(), 2.1235L);
  // The calculated field's data size is that of a TBcd, while the size-2 data field stores an
  // 8-byte integer.
  EXPECT_EQ(calculated.DataSize(), static_cast<int>(sizeof(runtime::TBcd)));
  EXPECT_EQ(field.DataSize(), 8);
  // Sizes 19 and -1 are refused, while these tests use sizes 0 to 18.
  EXPECT_THROW(field.SetSize(19), runtime::EFieldError);
  EXPECT_THROW(field.SetSize(-1), runtime::EFieldError);
}

class FloatFieldTest : public MemoryDataSetTest {};

TEST_F(FloatFieldTest, GetTextFollowsTheDisplayAndEditFormats) {
  TVdFloatField& field = Add<TVdFloatField>("F", runtime::fkData, {480, 0, false});
  // RoundByScale is turned off so that the value set is the value read back.
  field.SetRoundByScale(false);
  Insert();
  field.SetAsFloat(1234.5);
  EXPECT_EQ(field.GetText(true), "1234.5");
  field.SetDisplayFormat("#,##0.00");
  EXPECT_EQ(field.GetText(true), "1,234.50");
  EXPECT_EQ(field.GetText(false), "1,234.50") << "without an edit format";
  field.SetEditFormat("0.000");
  EXPECT_EQ(field.GetText(false), "1234.500");
  field.SetAsFloat(-0.25);
  EXPECT_EQ(field.GetText(true), "-0.25");
}

TEST_F(FloatFieldTest, ScaledSmallintAndIntegerColumnsTakeWhatRoundsIntoTheirInteger) {
  const struct {
    int16_t sql_type;
    double value;
    bool accepted;
  } cases[] = {
      {500, 327.66, true},          {500, 327.67, true},          {500, 327.68, false},
      {501, 327.68, false},         {501, -327.68, true},         {501, -327.69, false},
      {501, 327.674, true},         {497, 21474836.47, true},     {497, 21474836.48, false},
      {496, -21474836.48, true},    {496, -21474836.49, false},   {480, 1e300, true},
  };
  // Each case builds its own module, dataset and field, so one case's column type or refused value
  // leaves nothing for the next. The description's -2 is the scale: 327.67 is the integer 32767
  // and 327.68 is 32768.
  for (const auto& c : cases) {
    runtime::TComponent module;
    MemoryDataSet data_set(&module);
    TVdFloatField field(&module);
    field.SetFieldName("N4");
    field.SetRoundByScale(false);
    data_set.FieldDefs().push_back({"N4", runtime::ftFloat, 0});
    data_set.FieldDescriptions().Add({c.sql_type, -2, false});
    field.SetDataSet(&data_set);
    data_set.Open();
    data_set.Insert();
    if (c.accepted) {
      field.SetAsFloat(c.value);
      // 327.674 is checked as 32767 after rounding, yet the field still reads back 327.674.
      EXPECT_EQ(field.AsFloat(), c.value) << c.sql_type << " " << c.value;
    } else {
      EXPECT_THROW(field.SetAsFloat(c.value), runtime::EFieldError) << c.sql_type << " " << c.value;
      // A refused value leaves the new row's field null.
      EXPECT_TRUE(field.IsNull());
    }
  }
}

TEST_F(FloatFieldTest, TheRangeErrorNamesTheIntegerBoundsInTheColumnsScale) {
  TVdFloatField& field = Add<TVdFloatField>("N4", runtime::fkData, {501, -2, false});
  field.SetRoundByScale(false);
  Insert();
  // The integer bounds -32768 and 32767 appear in the message at the column's scale. The FAIL
  // fails the test if nothing is thrown.
  try {
    field.SetAsString("327.68");
    FAIL() << "accepted";
  } catch (const runtime::EFieldError& error) {
    EXPECT_STREQ(error.what(), "327.68 is not a valid value for field 'N4'. The allowed range is -327.68 to 327.67");
  }
}

TEST_F(FloatFieldTest, CalculatedFieldsRoundToFifteenDecimalsUnlessToldNot) {
  TVdFloatField& rounded = Add<TVdFloatField>("R", runtime::fkCalculated);
  TVdFloatField& exact = Add<TVdFloatField>("E", runtime::fkCalculated);
  exact.SetRoundByScale(false);
  Insert();
  // A calculated float field defaults to a scale of -15.
  EXPECT_EQ(rounded.GetScale(), -15);
  // As a double, 0.1 + 0.2 is 0.30000000000000004. Rounded to 15 decimals it equals 0.3, and with
  // rounding off it keeps the extra digit.
  rounded.SetAsFloat(0.1 + 0.2);
  exact.SetAsFloat(0.1 + 0.2);
  EXPECT_EQ(rounded.AsFloat(), 0.3);
  EXPECT_EQ(exact.AsFloat(), 0.1 + 0.2);
  EXPECT_EQ(rounded.GetText(true), "0.3");
}

}  // namespace
}  // namespace sqllayer
