// The layer's string and memo fields on rows held in memory: empty texts,
// sizes, binary text as hexadecimal digits, and the memo field's UTF-8
// decisions against a database that is not attached (where only UNICODE_FSS,
// id 3, counts as UTF-8).
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/field_error.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/fields/memo_field.h"
#include "sqllayer/fields/string_field.h"
#include "tests/sqllayer/fields/memory_data_set.h"

namespace sqllayer {
namespace {

using runtime::Variant;

class StringFieldTest : public MemoryDataSetTest {};

TEST_F(StringFieldTest, EmptyTextsSizesAndClear) {
  TVdStringField& field = Add<TVdStringField>("V");
  TVdStringField& calculated = Add<TVdStringField>("CV", runtime::fkCalculated);
  field.SetSize(4);
  EXPECT_FALSE(field.EmptyStrToNull());
  Insert();
  field.SetAsString("");
  EXPECT_FALSE(field.IsNull());
  EXPECT_EQ(field.AsString(), "");
  EXPECT_EQ(field.AsVariant().VarType(), runtime::varString);
  field.SetAsString("abcd");
  EXPECT_THROW(field.SetAsString("abcde"), runtime::EFieldError);
  EXPECT_EQ(field.AsString(), "abcd");
  EXPECT_THROW(field.SetSize(-1), runtime::EFieldError);
  EXPECT_EQ(field.Size(), 4);
  calculated.SetAsString("x");
  calculated.Clear();
  EXPECT_TRUE(calculated.IsNull());
  EXPECT_TRUE(calculated.AsVariant().IsNull());
}

TEST_F(StringFieldTest, TheDatasetsOptionMakesEmptyTextsNull) {
  data_set_.SetEmptyStrAsNull(true);
  TVdStringField& field = Add<TVdStringField>("V");
  EXPECT_TRUE(field.EmptyStrToNull());
  Insert();
  field.SetAsString("");
  EXPECT_TRUE(field.IsNull());
  // Detaching keeps the setting.
  field.SetDataSet(nullptr);
  EXPECT_TRUE(field.EmptyStrToNull());
}

TEST_F(StringFieldTest, BinaryTextShowsEveryStoredByteInOrder) {
  TVdStringField& field = Add<TVdStringField>("O", runtime::fkData, {453, 0, true});
  field.SetSize(8);
  data_set_.Open();
  EXPECT_EQ(field.GetHexText(), "");
  data_set_.Insert();
  field.SetAsString("\x01\x02\x03\x04\xAA\xBB\xCC\xDD");
  data_set_.Post();
  const struct {
    int size;
    const char* text;
  } cases[] = {{8, "01020304AABBCCDD"}, {6, "01020304AABB"}, {3, "010203"}};
  for (const auto& c : cases) {
    field.SetSize(c.size);
    EXPECT_EQ(field.AsString(), c.text);
    EXPECT_EQ(field.AsVariant().ToString(), c.text);
    EXPECT_FALSE(field.IsNull());
  }
}

class MemoFieldTest : public MemoryDataSetTest {
 protected:
  MemoFieldTest() : database_(runtime::MakeOwned<TVdSqlDatabase>(module_)) { data_set_.SetDatabase(&database_); }

  TVdSqlDatabase& database_;
};

TEST_F(MemoFieldTest, AUtf8CharacterSetIsDecodedWithAReplacementPerIllFormedSequence) {
  TVdMemoField& memo = Add<TVdMemoField>("BU");
  Insert();
  memo.SetAsString("a\xE9\xE2\x82z");
  memo.SetCharSetId(3);
  EXPECT_EQ(memo.GetUnicodeValue(), u"a\uFFFD\uFFFDz");
  EXPECT_EQ(memo.GetUnicodeDisplayText(), u"a\uFFFD\uFFFDz");
  const Variant value = memo.AsVariant();
  EXPECT_EQ(value.VarType(), runtime::varOleStr);
  EXPECT_EQ(value.ToWideString(), u"a\uFFFD\uFFFDz");
  memo.SetUnicodeEditText(u"\u00e9\u20ac");
  EXPECT_EQ(memo.TMemoField::AsString(), "\xC3\xA9\xE2\x82\xAC");
  memo.SetAsVariant(Variant(u"\u00e8"));
  EXPECT_EQ(memo.TMemoField::AsString(), "\xC3\xA8");
  memo.SetAsVariant(Variant::Null());
  EXPECT_TRUE(memo.IsNull());
  EXPECT_TRUE(memo.AsVariant().IsNull());
  // Another character set crosses the ANSI code page and keeps 8-bit variants.
  memo.SetCharSetId(4);
  memo.SetUnicodeValue(u"\u00e9");
  EXPECT_EQ(memo.TMemoField::AsString(), "\xC3\xA9");
  EXPECT_EQ(memo.AsVariant().VarType(), runtime::varString);
}

TEST_F(MemoFieldTest, AsStringEncodesAndDecodesUnderTheSameCondition) {
  TVdMemoField& memo = Add<TVdMemoField>("BU");
  memo.SetCharSetId(3);
  Insert();
  // Conversion off: the bytes pass unchanged both ways.
  database_.SetUseUtf8Conversion(false);
  memo.SetAsString("a\xE9");
  EXPECT_EQ(memo.TMemoField::AsString(), "a\xE9");
  EXPECT_EQ(memo.AsString(), "a\xE9");
  // Conversion on: both ways through UTF-16.
  database_.SetUseUtf8Conversion(true);
  EXPECT_EQ(memo.AsString(), "a\xEF\xBF\xBD");
  memo.SetAsString("b\xE9");
  EXPECT_EQ(memo.TMemoField::AsString(), "b\xEF\xBF\xBD");
  // Neither the column's nor the connection's character set is UTF-8.
  memo.SetCharSetId(0);
  memo.SetAsString("c\xE9");
  EXPECT_EQ(memo.AsString(), "c\xE9");
}

}  // namespace
}  // namespace sqllayer
