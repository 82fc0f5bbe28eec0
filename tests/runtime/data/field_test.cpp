// The typed fields of the base: the native value each stores, the
// conversions of the As* accessors, and the range and conversion errors.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/convert_error.h"
#include "runtime/data/bcd_currency.h"
#include "runtime/data/bcd_field.h"
#include "runtime/data/blob_fields.h"
#include "runtime/data/boolean_field.h"
#include "runtime/data/bytes_field.h"
#include "runtime/data/data_set.h"
#include "runtime/data/date_time_fields.h"
#include "runtime/data/field_error.h"
#include "runtime/data/float_field.h"
#include "runtime/data/integer_field.h"
#include "runtime/data/string_field.h"
#include "runtime/format_settings.h"

namespace runtime {
namespace {

// A dataset with one field, opened and editing a new row.
class FieldTest : public ::testing::Test {
 protected:
  // FormatSettings is shared global state, so it is reset before and after each test; a test that
  // changes a separator or a format cannot leak into the next one.
  void SetUp() override { FormatSettings = TFormatSettings{}; }
  void TearDown() override { FormatSettings = TFormatSettings{}; }

  // Adds a field definition built from the field's own DataType and Size, then binds, opens and
  // inserts. A size must therefore be set before this call, as the string field test does. The
  // dataset can only be opened once this way, so a test that needs more fields cancels and closes
  // first.
  template <class Field>
  Field& Editing(Field& field, const char* name = "F") {
    field.SetFieldName(name);
    data_set_.FieldDefs().push_back({name, field.DataType(), field.Size()});
    field.SetDataSet(&data_set_);
    data_set_.Open();
    data_set_.Insert();
    return field;
  }

  // Returns the text of whatever std::exception the action throws, or "no error" when it
  // completes, so one EXPECT_EQ checks both that a store fails and its exact message.
  static std::string Message(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  }

  TDataSet data_set_;
};

TEST_F(FieldTest, IntegerRangeErrorsNameTheValueAndBounds) {
  TIntegerField& field = Editing(MakeOwned<TIntegerField>(data_set_));
  field.SetDisplayLabel("Count");
  field.SetMinValue(1);
  field.SetMaxValue(10);
  // The bounds are inclusive: 10 equals the maximum and is stored.
  field.SetAsInteger(10);
  // The message names the display label, not the field name "F", and repeats the refused value and
  // both bounds.
  EXPECT_EQ(Message([&] { field.SetAsInteger(11); }),
            "11 is not a valid value for field 'Count'. The allowed range is 1 to 10");
  // A text store goes through the same range check as an integer store.
  EXPECT_EQ(Message([&] { field.SetAsString("0"); }),
            "0 is not a valid value for field 'Count'. The allowed range is 1 to 10");
  // Refused stores leave the last good value, 10, in the record.
  EXPECT_EQ(field.AsInteger(), 10);
  EXPECT_EQ(field.AsString(), "10");
}

TEST_F(FieldTest, SmallintStoresSixteenBitsAndRefusesWiderValues) {
  TSmallintField& field = Editing(MakeOwned<TSmallintField>(data_set_));
  field.SetAsInteger(-2);
  int16_t native = 0;
  ASSERT_TRUE(field.GetData(&native));
  EXPECT_EQ(native, -2);
  EXPECT_EQ(field.DataSize(), 2);
  // Without any min or max set, the native 16-bit range still applies, so 40000 is refused with
  // the limits -32768 and 32767.
  EXPECT_EQ(Message([&] { field.SetAsInteger(40000); }),
            "40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767");
  // A text that is no integer fails in the conversion, so this message names no field.
  EXPECT_EQ(Message([&] { field.SetAsString("x1"); }), "'x1' is not a valid integer value");
  EXPECT_EQ(Message([&] { field.SetAsCurrency(Currency()); }), "Cannot access field 'F' as type Currency");
  EXPECT_EQ(field.AsVariant().ToInt32(), -2);
  field.Clear();
  // After Clear the variant is null, while AsString gives an empty text rather than throwing.
  EXPECT_TRUE(field.AsVariant().IsNull());
  EXPECT_EQ(field.AsString(), "");
}

TEST_F(FieldTest, FloatChecksItsRangeOnlyWhenOneIsSet) {
  TFloatField& field = Editing(MakeOwned<TFloatField>(data_set_));
  // No range is set yet, so 1e300 is stored without any check.
  field.SetAsFloat(1e300);
  EXPECT_EQ(field.AsFloat(), 1e300);
  field.SetMinValue(-1.5);
  field.SetMaxValue(2.5);
  EXPECT_EQ(Message([&] { field.SetAsString("2.75"); }),
            "2.75 is not a valid value for field 'F'. The allowed range is -1.5 to 2.5");
  field.SetAsString("-1.5");
  EXPECT_EQ(field.AsString(), "-1.5");
  // Reading as integer rounds -1.5 to -2 rather than cutting it to -1; as currency it is -1.5
  // times 10000, a raw value of -15000.
  EXPECT_EQ(field.AsInteger(), -2);
  EXPECT_EQ(field.AsCurrency().Raw(), -15000);
}

TEST_F(FieldTest, BcdToCurrencyRoundsTheFifthDecimalHalfToEven) {
  const struct {
    const char* text;
    int64_t raw;
  } cases[] = {
      {"12.34", 123400},  {"0.00005", 0},     {"0.00015", 2},      {"0.000050001", 1},
      {"-1.5", -15000},   {"7", 70000},       {"-0.00025", -2},    {"922337203685477.5807", INT64_MAX},
  };
  // Raw currency is the value times 10000, rounded at the fifth decimal half to even: 0.00005
  // gives 0.5 and rounds to 0, 0.00015 gives 1.5 and rounds to 2, -0.00025 gives -2.5 and rounds
  // to -2, and 0.000050001 lies above the half and gives 1.
  for (const auto& c : cases) EXPECT_EQ(BcdToCurrency(StrToBcd(c.text)).Raw(), c.raw) << c.text;
  // One unit past the largest raw value, INT64_MAX, overflows and is refused.
  EXPECT_THROW(BcdToCurrency(StrToBcd("922337203685477.5808")), EConvertError);
  EXPECT_THROW(BcdToCurrency(StrToBcd("99999999999999999999")), EConvertError);
  // Raw -123450 is -12.345, and the BCD text drops the trailing zero of the fourth place.
  EXPECT_EQ(BcdToStr(CurrencyToBcd(Currency::FromRaw(-123450))), "-12.345");
}

TEST_F(FieldTest, BcdFieldKeepsBcdAndGoesThroughCurrency) {
  TBCDField& field = Editing(MakeOwned<TBCDField>(data_set_));
  EXPECT_EQ(field.Size(), 4);
  field.SetAsString("12.345678");
  // With Size 4 the value is rounded to four places: 12.345678 reads as 12.3457.
  EXPECT_EQ(field.AsString(), "12.3457");
  EXPECT_EQ(field.AsVariant().VarType(), varCurrency);
  field.SetAsFloat(2.5);
  EXPECT_EQ(field.AsInteger(), 2);
  field.SetMinValue(Currency::FromRaw(0));
  field.SetMaxValue(Currency::FromRaw(1000000));
  // The bounds are raw currency values, 0 and 1000000, which the message shows as 0 and 100.
  EXPECT_EQ(Message([&] { field.SetAsString("100.0001"); }),
            "100.0001 is not a valid value for field 'F'. The allowed range is 0 to 100");
  EXPECT_THROW(field.SetSize(33), EFieldError);
}

TEST_F(FieldTest, StringFieldCutsToSizeAndEndsWithNul) {
  TStringField& field = MakeOwned<TStringField>(data_set_);
  field.SetSize(5);
  Editing(field);
  // Text longer than the size of 5 is cut to its first five characters.
  field.SetAsString("abcdefg");
  EXPECT_EQ(field.AsString(), "abcde");
  char native[6];
  ASSERT_TRUE(field.GetData(native));
  // The native buffer holds the five characters plus a terminating NUL, six bytes in all.
  EXPECT_EQ(std::memcmp(native, "abcde", 6), 0);
  field.SetAsString("");
  // An empty text is a stored value, not null.
  EXPECT_FALSE(field.IsNull());
  EXPECT_THROW(field.SetSize(-1), EFieldError);
}

TEST_F(FieldTest, BooleanTextSetterTakesBeginningsOfItsWords) {
  TBooleanField& field = Editing(MakeOwned<TBooleanField>(data_set_));
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"t", true}, {"TRUE", true}, {"Tru", true}, {"f", false}, {"FALSE", false}};
  for (const auto& c : cases) {
    field.SetAsString(c.text);
    EXPECT_EQ(field.AsBoolean(), c.value) << c.text;
    EXPECT_EQ(field.AsString(), c.value ? "True" : "False");
  }
  // "Truth" is longer than "True", so it is no beginning of either word and is refused.
  EXPECT_EQ(Message([&] { field.SetAsString("Truth"); }),
            "'Truth' is not a valid boolean value for field 'F'");
  field.SetAsBoolean(true);
  int16_t native = 0;
  ASSERT_TRUE(field.GetData(&native));
  // True is stored natively as the 16-bit value -1.
  EXPECT_EQ(native, -1);
}

TEST_F(FieldTest, DateAndTimeFieldsStoreTimeStampParts) {
  TDateField& date = Editing(MakeOwned<TDateField>(data_set_), "D");
  // The dataset must be closed before more definitions are added; the date field stays bound and
  // is found again on the next Open.
  data_set_.Cancel();
  data_set_.Close();
  TTimeField& time = MakeOwned<TTimeField>(data_set_);
  time.SetFieldName("T");
  time.SetDataSet(&data_set_);
  TDateTimeField& stamp = MakeOwned<TDateTimeField>(data_set_);
  stamp.SetFieldName("S");
  stamp.SetDataSet(&data_set_);
  data_set_.FieldDefs().push_back({"T", ftTime, 0});
  data_set_.FieldDefs().push_back({"S", ftDateTime, 0});
  data_set_.Open();
  data_set_.Insert();

  const TDateTime moment = EncodeDate(2024, 2, 29) + EncodeTime(12, 30, 5, 7);
  date.SetAsDateTime(moment);
  time.SetAsDateTime(moment);
  stamp.SetAsDateTime(moment);
  int32_t day = 0;
  int32_t milliseconds = 0;
  double total = 0;
  ASSERT_TRUE(date.GetData(&day) && time.GetData(&milliseconds) && stamp.GetData(&total));
  EXPECT_EQ(day, DateTimeToTimeStamp(moment).Date);
  // The time field stores milliseconds since midnight: 12 h is 43200000, 30 min 1800000, 5 s 5000,
  // plus 7 gives 45005007.
  EXPECT_EQ(milliseconds, 45005007);
  // The date-time field stores one double: the day number times MSecsPerDay plus the milliseconds
  // of the day.
  EXPECT_EQ(total, static_cast<double>(day) * MSecsPerDay + 45005007);
  EXPECT_EQ(date.GetText(true), "2024-02-29");
  // The default long time format has no milliseconds, so the 7 ms are not shown.
  EXPECT_EQ(time.GetText(true), "12:30:05");
  EXPECT_EQ(stamp.GetText(true), "2024-02-29 12:30:05");
  stamp.SetDisplayFormat("dd.mm.yyyy");
  EXPECT_EQ(stamp.GetText(true), "29.02.2024");
  // GetText(false) ignores the display format and falls back to the default date and time texts.
  EXPECT_EQ(stamp.GetText(false), "2024-02-29 12:30:05");
  date.SetAsString("2001-01-02");
  EXPECT_EQ(date.AsString(), "2001-01-02");
  time.Clear();
  // A cleared time field shows no text and reads as a null variant.
  EXPECT_EQ(time.GetText(true), "");
  EXPECT_TRUE(time.AsVariant().IsNull());
}

TEST_F(FieldTest, BlobOfNoBytesIsAValueNotNull) {
  TMemoField& field = Editing(MakeOwned<TMemoField>(data_set_));
  // A new row starts with the memo null.
  EXPECT_TRUE(field.IsNull());
  field.SetAsString("");
  EXPECT_FALSE(field.IsNull());
  EXPECT_EQ(field.BlobSize(), 0);
  // An embedded NUL is kept, so three bytes are stored and read back.
  field.SetAsString(std::string("a\0b", 3));
  EXPECT_EQ(field.BlobSize(), 3);
  EXPECT_EQ(field.AsVariant().ToString(), std::string("a\0b", 3));
  field.Clear();
  EXPECT_TRUE(field.IsNull());
}

TEST_F(FieldTest, BytesFieldPadsToItsSize) {
  TBytesField& field = Editing(MakeOwned<TBytesField>(data_set_, 4));
  field.SetAsString("ab");
  // A shorter value is padded with zero bytes to the fixed size of 4; a longer one is cut to 4.
  EXPECT_EQ(field.AsString(), std::string("ab\0\0", 4));
  field.SetAsString("abcdef");
  EXPECT_EQ(field.AsString(), "abcd");
  EXPECT_THROW(field.SetSize(0), EFieldError);
}

TEST_F(FieldTest, AssignCopiesTheValueOrClears) {
  TIntegerField& target = Editing(MakeOwned<TIntegerField>(data_set_), "A");
  TDataSet other;
  TStringField source(&other);
  source.SetFieldName("S");
  source.SetDataSet(&other);
  other.FieldDefs().push_back({"S", ftString, 20});
  other.Open();
  other.Insert();
  source.SetAsString("42");
  // Assigning copies across datasets and types: the text "42" is converted to the integer 42.
  target.Assign(source);
  EXPECT_EQ(target.AsInteger(), 42);
  source.Clear();
  // A null source clears the target instead of storing a value.
  target.Assign(source);
  EXPECT_TRUE(target.IsNull());
}

TEST_F(FieldTest, OnValidateSeesEveryStoreAndMayRefuseIt) {
  TIntegerField& field = Editing(MakeOwned<TIntegerField>(data_set_));
  int calls = 0;
  // Called on each store; throwing from it refuses the store.
  field.OnValidate = [&](TField&) {
    if (++calls == 2) throw EFieldError("refused");
  };
  field.SetAsInteger(1);
  EXPECT_THROW(field.SetAsInteger(2), EFieldError);
  // The second store was refused by the handler, so the first value, 1, remains and the handler
  // ran twice.
  EXPECT_EQ(field.AsInteger(), 1);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace runtime
