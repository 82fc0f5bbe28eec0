// The layer's integer, time and Boolean fields on an in-memory dataset:
// Boolean views of integers, milliseconds in time texts, the texts and the
// 32-bit storage of Boolean fields.
#include <gtest/gtest.h>

#include "runtime/data/data_set.h"
#include "runtime/data/field_error.h"
#include "runtime/format_settings.h"
#include "sqllayer/fields/boolean_field.h"
#include "sqllayer/fields/integer_fields.h"
#include "sqllayer/fields/time_fields.h"

namespace sqllayer {
namespace {

using runtime::TDataSet;

// Each test resets the global FormatSettings, so the time and Boolean texts never depend on
// settings left by an earlier test.
class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::FormatSettings = runtime::TFormatSettings{}; }

  // Adds a data field (or a calculated one) named `name`.
  template <class Field>
  Field& Add(const char* name, runtime::TFieldKind kind = runtime::fkData) {
    Field& field = runtime::MakeOwned<Field>(data_set_);
    field.SetFieldName(name);
    field.SetFieldKind(kind);
    // Only data fields get a FieldDef, declared with size 0; calculated fields get none.
    if (kind == runtime::fkData) data_set_.FieldDefs().push_back({name, field.DataType(), 0});
    field.SetDataSet(&data_set_);
    return field;
  }

  // Open followed by Insert leaves a new record in insert state, so the setters have a record to
  // write to.
  void Edit() {
    data_set_.Open();
    data_set_.Insert();
  }

  TDataSet data_set_;
};

TEST_F(FieldsTest, IntegersReadAsBooleansOnlyAboveZero) {
  TVdIntegerField& integer = Add<TVdIntegerField>("I");
  TVdSmallIntField& smallint = Add<TVdSmallIntField>("S");
  Edit();
  const struct {
    int32_t value;
    bool expected;
  } cases[] = {{-1, false}, {0, false}, {7, true}};
  for (const auto& c : cases) {
    integer.SetAsInteger(c.value);
    smallint.SetAsInteger(c.value);
    EXPECT_EQ(integer.AsBoolean(), c.expected) << c.value;
    EXPECT_EQ(smallint.AsBoolean(), c.expected) << c.value;
  }
  integer.SetAsBoolean(true);
  smallint.SetAsBoolean(true);
  // Setting true stores 1 and setting false stores 0 on both classes.
  EXPECT_EQ(integer.AsInteger(), 1);
  EXPECT_EQ(smallint.AsInteger(), 1);
  smallint.SetAsBoolean(false);
  EXPECT_EQ(smallint.AsInteger(), 0);
}

TEST_F(FieldsTest, ClearEmptiesACalculatedIntegerButNotACalculatedSmallint) {
  Add<TVdIntegerField>("I");
  TVdIntegerField& integer = Add<TVdIntegerField>("CI", runtime::fkCalculated);
  TVdSmallIntField& smallint = Add<TVdSmallIntField>("CS", runtime::fkCalculated);
  Edit();
  integer.SetAsInteger(3);
  smallint.SetAsInteger(3);
  integer.Clear();
  smallint.Clear();
  // Clear leaves the calculated TVdIntegerField null but keeps 3 in the calculated
  // TVdSmallIntField.
  EXPECT_TRUE(integer.IsNull());
  EXPECT_EQ(smallint.AsInteger(), 3);
}

TEST_F(FieldsTest, ShowMsecAddsThreeDigitsOfMilliseconds) {
  TVdTimeField& time = Add<TVdTimeField>("T");
  TVdDateTimeField& stamp = Add<TVdDateTimeField>("S");
  Edit();
  const runtime::TDateTime day = runtime::EncodeDate(2024, 2, 29);
  const struct {
    int milliseconds;
    const char* suffix;
  } cases[] = {{7, ".007"}, {0, ""}, {5, ".005"}, {50, ".050"}, {999, ".999"}};
  for (bool show : {false, true}) {
    time.SetShowMsec(show);
    stamp.SetShowMsec(show);
    for (const auto& c : cases) {
      const runtime::TDateTime moment = runtime::EncodeTime(12, 30, 5, c.milliseconds);
      time.SetAsDateTime(moment);
      stamp.SetAsDateTime(day + moment);
      const std::string suffix = show ? c.suffix : "";
      EXPECT_EQ(time.GetText(true), "12:30:05" + suffix) << c.milliseconds;
      EXPECT_EQ(time.GetText(false), "12:30:05" + suffix) << c.milliseconds;
      EXPECT_EQ(stamp.GetText(true), "2024-02-29 12:30:05" + suffix) << c.milliseconds;
    }
  }
  time.Clear();
  stamp.Clear();
  // Cleared fields show empty text whether or not ShowMsec is set.
  EXPECT_EQ(time.GetText(true), "");
  EXPECT_EQ(stamp.GetText(true), "");
}

TEST_F(FieldsTest, BooleanTextsAndTheirSetter) {
  TVdBooleanField& field = Add<TVdBooleanField>("B");
  EXPECT_EQ(field.StringTrue(), "True");
  EXPECT_EQ(field.StringFalse(), "False");
  // DataSize 4 means the Boolean is stored as a 32-bit integer.
  EXPECT_EQ(field.DataSize(), 4);
  field.SetStringTrue("Yes");
  field.SetStringFalse("No");
  Edit();
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"yes", true}, {"YES", true}, {"1", true},  {"T", true}, {"t", true},
               {"no", false}, {"0", false},  {"F", false}, {"f", false}};
  for (const auto& c : cases) {
    // Setting the opposite value first makes each case show that SetAsString really changed it.
    field.SetAsBoolean(!c.expected);
    field.SetAsString(c.text);
    EXPECT_EQ(field.AsBoolean(), c.expected) << c.text;
    // The -5 sentinel must be overwritten by GetData, so the check sees the stored 1 or 0 and not
    // a leftover value.
    int32_t stored = -5;
    ASSERT_TRUE(field.GetData(&stored));
    EXPECT_EQ(stored, c.expected ? 1 : 0) << c.text;
  }
  // "Y" is no word of the base setter ("t" and "f" are beginnings of its words).
  EXPECT_THROW(field.SetAsString("Y"), runtime::EFieldError);
}

TEST_F(FieldsTest, AnyNonZeroStoredValueReadsTrue) {
  TVdBooleanField& field = Add<TVdBooleanField>("B");
  field.SetStringTrue("Yes");
  Edit();
  const int32_t two = 2;
  // Writing the raw value 2 bypasses the Boolean setter; any non-zero value reads as true, and
  // AsInteger normalises it to 1.
  field.SetData(&two);
  EXPECT_EQ(field.AsString(), "Yes");
  EXPECT_EQ(field.AsInteger(), 1);
  EXPECT_EQ(field.AsVariant().VarType(), runtime::varBoolean);
  EXPECT_TRUE(field.AsVariant().ToBoolean());
  // After Clear, the text is empty and the variant is null.
  field.Clear();
  EXPECT_EQ(field.AsString(), "");
  EXPECT_TRUE(field.AsVariant().IsNull());
}

}  // namespace
}  // namespace sqllayer
