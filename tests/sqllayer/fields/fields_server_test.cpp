// The layer's string, memo, float and BCD fields on datasets over the real
// server: binary text as hexadecimal digits, character-set conversion with
// ill-formed bytes on UTF8 and NONE columns, the UTF8 text blob, the range of
// NUMERIC columns stored as SMALLINT and INTEGER, and exact BCD values.
#include <gtest/gtest.h>

#include <string>

#include "dbclient/values/bcd_field_variant.h"
#include "dbclient/vd_errors.h"
#include "runtime/convert_error.h"
#include "runtime/data/field_error.h"
#include "sqllayer/fields/bcd_field.h"
#include "sqllayer/fields/float_field.h"
#include "sqllayer/fields/memo_field.h"
#include "sqllayer/fields/string_field.h"
#include "tests/sqllayer/dataset/dataset_fixture.h"
#include "tests/support/sql/hex_text.h"

namespace sqltest {
namespace {

using runtime::Variant;
using sqllayer::TVdBCDField;
using sqllayer::TVdFloatField;
using sqllayer::TVdMemoField;
using sqllayer::TVdStringField;

// The fixture's two helpers reach a field in two ways: Made looks up the field the dataset created
// for a column on Open, and Own adds a field the test builds itself, which the Size-six test calls
// before Open.
class FieldsServerTest : public DataSetTableTest {
 protected:
  // A field of the class the dataset made for the column.
  template <class Field>
  static Field& Made(BoundDataSet& data_set, const char* name) {
    // A dynamic_cast to a reference throws std::bad_cast when the dataset made a field of another
    // class, so a wrong expected class fails the test at this lookup.
    return dynamic_cast<Field&>(data_set.Field(name));
  }
  // A field of the data module for the column `name`, made before the
  // dataset opens.
  template <class Field>
  static Field& Own(BoundDataSet& data_set, const char* name, int size) {
    // The field belongs to the data module rather than to the test; its name and Size are set
    // before SetDataSet binds it to the dataset.
    Field& field = runtime::MakeOwned<Field>(data_set.Module());
    field.SetFieldName(name);
    field.SetSize(size);
    field.SetDataSet(&*data_set);
    return field;
  }
};

TEST_F(FieldsServerTest, OctetsColumnsShowEveryStoredByteAsHexadecimalDigits) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, O) VALUES (1, x'01020304AABBCCDD')");
  {
    BoundDataSet data_set(session, "SELECT ID, O FROM T");
    data_set->Open();
    auto& o = Made<TVdStringField>(data_set, "O");
    EXPECT_TRUE(o.IsBinaryColumn());
    const struct {
      int size;
      const char* text;
    } cases[] = {{8, "01020304AABBCCDD"}, {6, "01020304AABB"}, {3, "010203"}};
    for (const auto& c : cases) {
      // Size counts stored bytes, not digits: at 6 the text stops after the sixth byte AA, giving
      // 12 digits, and at 3 it gives 6 digits.
      o.SetSize(c.size);
      EXPECT_EQ(o.AsString(), c.text);
      EXPECT_EQ(o.AsVariant().ToString(), c.text);
    }
  }
  // On a query with no rows, the field reads as empty text but as a null variant, so an empty
  // string alone does not tell a stored empty value from no value.
  BoundDataSet empty(session, "SELECT ID, O FROM T WHERE ID < 0");
  empty->Open();
  auto& o = Made<TVdStringField>(empty, "O");
  EXPECT_EQ(o.AsString(), "");
  EXPECT_TRUE(o.AsVariant().IsNull());
}

TEST_F(FieldsServerTest, TextCrossesToUtf8OnlyOnAUtf8ConnectionAndNeverOnNoneColumns) {
  const struct {
    const char* char_set;
    const char* v_e_acute;  // "é" stored on V
    const char* v_e9;       // the ill-formed byte E9 stored on V
  } connections[] = {{"UTF8", "C3 A9", "EF BF BD"}, {"WIN1251", "C3 A9", "E9"}, {"NONE", "C3 A9", "E9"}};
  // Each connection inserts and selects its own row, so rows left by earlier passes never match
  // the WHERE of a later one.
  int id = 0;
  for (const auto& connection : connections) {
    SCOPED_TRACE(connection.char_set);
    SqlTestSession session(Database(), connection.char_set);
    const std::string row = std::to_string(++id);
    session.ExecuteImmediate("INSERT INTO T (ID, V, C) VALUES (" + row + ", 'x', 'x')");
    BoundDataSet data_set(session, "SELECT ID, V, C FROM T WHERE ID = " + row);
    data_set->Open();
    auto& v = Made<TVdStringField>(data_set, "V");
    auto& c = Made<TVdStringField>(data_set, "C");
    EXPECT_GE(v.GetColumnCharSetId(), 2);
    EXPECT_EQ(c.GetColumnCharSetId(), 0);
    data_set->Edit();
    v.SetAsString("\xC3\xA9");
    EXPECT_EQ(Hex(v.AsVariant().ToString()), connection.v_e_acute);
    EXPECT_EQ(v.AsString(), "\xC3\xA9");
    v.SetAsString("\xE9");
    EXPECT_EQ(Hex(v.AsVariant().ToString()), connection.v_e9);
    // C keeps the byte E9 unchanged on all three connections, both as the variant's bytes and as
    // text.
    c.SetAsString("\xE9");
    EXPECT_EQ(Hex(c.AsVariant().ToString()), "E9");
    EXPECT_EQ(c.AsString(), "\xE9");
    // Empty text stores an empty value, not null.
    v.SetAsString("");
    EXPECT_FALSE(v.IsNull());
    EXPECT_EQ(v.AsString(), "");
    // Longer than Size bytes once stored: refused, nothing written.
    v.SetAsString("kept");
    EXPECT_THROW(v.SetAsString(std::string(static_cast<std::size_t>(v.Size()) + 1, 'a')), runtime::EFieldError);
    EXPECT_EQ(v.AsString(), "kept");
    // A negative Size is refused with the same error class as the overlong text.
    EXPECT_THROW(v.SetSize(-1), runtime::EFieldError);
  }
}

TEST_F(FieldsServerTest, UnderTextIsUtf8TextCrossesFromAndToTheColumnsOwnCharacterSet) {
  int id = 0;
  for (const char* char_set : {"WIN1251", "NONE"}) {
    SCOPED_TRACE(char_set);
    SqlTestSession session(Database(), char_set);
    const std::string row = std::to_string(++id);
    session.ExecuteImmediate("INSERT INTO T (ID, W) VALUES (" + row +
                             ", CAST(x'C6F3EA' AS VARCHAR(3) CHARACTER SET WIN1251))");
    BoundDataSet data_set(session, "SELECT ID, W FROM T WHERE ID = " + row);
    // With this set, AsString and SetAsString use UTF-8 text while the variant keeps the column's
    // own bytes; here it is set before Open.
    data_set->SetTextIsUtf8(true);
    data_set->Open();
    auto& w = Made<TVdStringField>(data_set, "W");
    EXPECT_EQ(w.GetColumnCharSetId(), 52);
    EXPECT_EQ(w.AsString(), "Жук");
    // The variant holds one byte per letter in the column's own set, while AsString gave the same
    // word in UTF-8.
    EXPECT_EQ(Hex(w.AsVariant().ToString()), "C6 F3 EA");
    data_set->Edit();
    w.SetAsString("Привет");
    // The six letters of the UTF-8 text convert to six WIN1251 bytes.
    EXPECT_EQ(Hex(w.AsVariant().ToString()), "CF F0 E8 E2 E5 F2");
    EXPECT_EQ(w.AsString(), "Привет");
    // A character that WIN1251 lacks: refused, nothing written.
    EXPECT_THROW(w.SetAsString("a☃"), dbclient::EVdClientError);
    EXPECT_EQ(w.AsString(), "Привет");
  }
}

TEST_F(FieldsServerTest, IllFormedTextGrowsOnItsWayToUtf8AndIsRefusedWhenItNoLongerFits) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, V) VALUES (1, 'x')");
  BoundDataSet data_set(session, "SELECT ID, V FROM T");
  data_set->Open();
  auto& v = Made<TVdStringField>(data_set, "V");
  data_set->Edit();
  // On a UTF8 connection each ill-formed E9 grows to the three bytes EF BF BD, so at most Size/3
  // of them fit; with a Size of 30, ten bytes become 30 and eleven would need 33.
  const std::size_t fitting = static_cast<std::size_t>(v.Size()) / 3;
  v.SetAsString(std::string(fitting, '\xE9'));
  EXPECT_EQ(v.AsString().size(), fitting * 3);
  EXPECT_THROW(v.SetAsString(std::string(fitting + 1, '\xE9')), runtime::EFieldError);
  // After the refusal, the stored value is still the fitting*3 bytes written before it.
  EXPECT_EQ(v.AsVariant().ToString().size(), fitting * 3);
}

TEST_F(FieldsServerTest, TheUtf8TextBlobDecodesAndEncodesUnderOneCondition) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, BU) VALUES (1, '\xC3\xA9\xE2\x82\xAC')");
  BoundDataSet data_set(session, "SELECT ID, BU FROM T");
  data_set->Open();
  auto& bu = Made<TVdMemoField>(data_set, "BU");
  EXPECT_EQ(bu.CharSetId(), 4);
  // The UTF-8 text blob decodes to the two UTF-16 characters, and AsVariant returns them as a wide
  // string rather than as bytes.
  EXPECT_EQ(bu.GetUnicodeValue(), u"\u00e9\u20ac");
  const Variant value = bu.AsVariant();
  EXPECT_EQ(value.VarType(), runtime::varOleStr);
  EXPECT_EQ(value.ToWideString(), u"\u00e9\u20ac");
  data_set->Edit();
  // The database's UseUtf8Conversion decides whether the ill-formed E9 is replaced by EF BF BD on
  // the way in or stored raw; GetUnicodeValue yields U+FFFD in both cases.
  for (const bool conversion : {false, true}) {
    session.Database().SetUseUtf8Conversion(conversion);
    bu.SetAsString("a\xE9");
    // The qualified call reaches TMemoField's own AsString, and it returns the same bytes as the
    // field's AsString.
    EXPECT_EQ(bu.TMemoField::AsString(), conversion ? "a\xEF\xBF\xBD" : "a\xE9") << conversion;
    EXPECT_EQ(bu.AsString(), conversion ? "a\xEF\xBF\xBD" : "a\xE9") << conversion;
    EXPECT_EQ(bu.GetUnicodeValue(), u"a\uFFFD") << conversion;
  }
  // Assigning a null variant empties the blob.
  bu.SetAsVariant(Variant::Null());
  EXPECT_TRUE(bu.IsNull());
}

TEST_F(FieldsServerTest, ScaledSmallintAndIntegerColumnsRefuseWhatDoesNotRoundIntoThem) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, N4, D) VALUES (1, 1, 1)");
  BoundDataSet data_set(session, "SELECT ID, N4, D FROM T");
  data_set->Open();
  auto& n4 = Made<TVdFloatField>(data_set, "N4");
  auto& d = Made<TVdFloatField>(data_set, "D");
  EXPECT_EQ(n4.GetScale(), -2);
  data_set->Edit();
  const struct {
    TVdFloatField* field;
    double value;
    bool accepted;
  } cases[] = {{&n4, 327.66, true},       {&n4, 327.67, true},        {&n4, 327.68, false},
               {&n4, -327.68, true},      {&n4, -327.69, false},      {&d, 2147483.647, true},
               {&d, 2147483.648, false},  {&d, -2147483.648, true},   {&d, -2147483.649, false}};
  for (const auto& c : cases) {
    if (c.accepted) {
      c.field->SetAsFloat(c.value);
      EXPECT_EQ(c.field->AsFloat(), c.value) << c.value;
    } else {
      EXPECT_THROW(c.field->SetAsFloat(c.value), runtime::EFieldError) << c.value;
    }
  }
  // Rounding by scale keeps two decimals, so 1.236 is held as 1.24.
  n4.SetAsFloat(1.236);
  EXPECT_EQ(n4.AsFloat(), 1.24);
  EXPECT_EQ(n4.GetText(true), "1.24");
  // With rounding off, the field holds 1.236 as given, with three decimals on a scale -2 column.
  n4.SetRoundByScale(false);
  n4.SetAsFloat(1.236);
  EXPECT_EQ(n4.AsFloat(), 1.236);
  n4.SetAsFloat(-0.5);
  // GetText(false) gives -0.5 with no padding to the scale's two decimals.
  const std::string text = n4.GetText(false);
  EXPECT_EQ(text, "-0.5");
}

TEST_F(FieldsServerTest, BcdFieldsKeepTheServersDigitsExact) {
  SqlTestSession session(Database(), "UTF8");
  // 9007199254740993 is 2^53+1, which no double can hold exactly, so reading it back unchanged
  // shows that the BIGINT value never passes through a double.
  session.ExecuteImmediate("INSERT INTO T (ID, N, NB, BI) VALUES (1, 12.34, 12.34, 9007199254740993)");
  session.ExecuteImmediate("INSERT INTO T (ID, N, NB, BI) VALUES (2, 12, -0.0001, NULL)");
  BoundDataSet data_set(session, "SELECT ID, N, NB, BI FROM T ORDER BY ID");
  data_set->Open();
  auto& n = Made<TVdBCDField>(data_set, "N");
  auto& nb = Made<TVdBCDField>(data_set, "NB");
  auto& bi = Made<TVdBCDField>(data_set, "BI");
  EXPECT_EQ(n.Size(), 2);
  EXPECT_EQ(n.AsString(), "12.34");
  // The raw Currency value is 12.34 scaled by 10000, that is 123400.
  EXPECT_EQ(n.AsCurrency(), runtime::Currency::FromRaw(123400));
  // N's variant is a double, NB's variant is a currency and BI's is an Int64, so the variant type
  // depends on the column even though all three are BCD fields.
  EXPECT_EQ(n.AsVariant().VarType(), runtime::varDouble);
  EXPECT_EQ(n.AsVariant().ToDouble(), 12.34);
  n.SetDisplayFormat("#,##0.000");
  // The display format pads 12.34 to three decimals.
  EXPECT_EQ(n.GetText(true), "12.340");
  EXPECT_EQ(nb.AsVariant().VarType(), runtime::varCurrency);
  nb.SetDisplayFormat("#,##0.0000");
  EXPECT_EQ(nb.GetText(true), "12.3400");
  EXPECT_EQ(bi.AsString(), "9007199254740993");
  EXPECT_EQ(bi.AsVariant().VarType(), runtime::varInt64);
  EXPECT_EQ(bi.AsVariant().ToInt64(), 9007199254740993);
  data_set->Next();
  EXPECT_EQ(n.AsString(), "12");
  EXPECT_EQ(nb.AsString(), "-0.0001");
  // A null BIGINT reads as empty text and as a null variant.
  EXPECT_EQ(bi.AsString(), "");
  EXPECT_TRUE(bi.AsVariant().IsNull());
  data_set->Edit();
  // Fourteen integer digits and four decimals are kept exactly.
  nb.SetAsString("99999999999999.9999");
  EXPECT_EQ(nb.AsString(), "99999999999999.9999");
  // With true, BcdFieldToVariant returns the value from before Edit, -0.0001; with false it
  // returns the edited value.
  EXPECT_EQ(dbclient::BcdFieldToVariant(nb, true).ToString(), "-0.0001");
  EXPECT_EQ(dbclient::BcdFieldToVariant(nb, false).ToString(), "99999999999999.9999");
  // On a BIGINT column of Size 0 the text must be an integer.
  bi.Assign(n);
  EXPECT_EQ(bi.AsString(), "12");
  // NB's text has decimals, so the assignment raises EConvertError and BI keeps 12.
  EXPECT_THROW(bi.Assign(nb), runtime::EConvertError);
  EXPECT_EQ(bi.AsString(), "12");
}

TEST_F(FieldsServerTest, SizeSixIsExactOnABigintColumnAndGoesThroughCurrencyOnADouble) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, N6, DP) VALUES (1, 1, 1)");
  BoundDataSet data_set(session, "SELECT ID, N6, DP FROM T");
  // Both fields are given Size 6 before Open, so the dataset uses them for N6 and DP.
  auto& n6 = Own<TVdBCDField>(data_set, "N6", 6);
  auto& dp = Own<TVdBCDField>(data_set, "DP", 6);
  data_set->Open();
  EXPECT_EQ(n6.GetColumnSqlType(), 580);
  EXPECT_EQ(dp.GetColumnSqlType(), 480);
  EXPECT_EQ(dp.AsString(), "1");
  data_set->Edit();
  for (TVdBCDField* field : {&n6, &dp}) {
    // Passing through Currency keeps four decimals, so 1.23456 rounds to 1.2346 on both columns.
    field->SetAsCurrency(runtime::Currency::FromExtended(1.23456L));
    EXPECT_EQ(field->AsString(), "1.2346") << field->FieldName();
  }
  // On N6 the surrounding spaces are dropped and all six decimals are kept; DP below still rounds
  // to four.
  n6.SetAsString(" 1.234567 ");
  EXPECT_EQ(n6.AsString(), "1.234567");
  dp.SetAsString("1.234567");
  EXPECT_EQ(dp.AsString(), "1.2346");
  // Text that is not a number raises EConvertError.
  EXPECT_THROW(n6.SetAsString("1.2.3"), runtime::EConvertError);
}

}  // namespace
}  // namespace sqltest
