// The layer's dataset without a server: the dataset operations that need no
// column, the update transaction's checks, the array and blob fields on rows
// held in memory, and the native values the dataset converts.
#include <gtest/gtest.h>

#include <cstring>

#include "dbclient/vd_errors.h"
#include "runtime/convert_error.h"
#include "runtime/data/bcd_field.h"
#include "runtime/data/field_error.h"
#include "runtime/data/string_field.h"
#include "runtime/safe_array.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/dataset/dataset_operations.h"
#include "sqllayer/fields/array_field.h"
#include "sqllayer/fields/blob_field.h"
#include "sqllayer/fields/integer_fields.h"
#include "tests/sqllayer/fields/memory_data_set.h"

namespace sqllayer {
namespace {

class DataSetMemoryTest : public MemoryDataSetTest {};

// A null field and a calculated field have no column. The descriptor comes back with sqltype -1
// and every other byte zero, and the scale lookup returns 100.
TEST_F(DataSetMemoryTest, NoColumnForAnAbsentOrCalculatedField) {
  TVdIntegerField& calculated = Add<TVdIntegerField>("C", runtime::fkCalculated);
  for (const runtime::TField* field : {static_cast<const runtime::TField*>(nullptr),
                                       static_cast<const runtime::TField*>(&calculated)}) {
    XSQLVAR descriptor;
    // Filling with 0x5A first means the zero check proves the call wrote every byte, rather than
    // finding them already clear.
    std::memset(&descriptor, 0x5A, sizeof descriptor);
    GetColumnDescriptor(data_set_, field, descriptor);
    EXPECT_EQ(descriptor.sqltype, -1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&descriptor);
    for (std::size_t i = sizeof descriptor.sqltype; i < sizeof descriptor; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(GetColumnScale(data_set_, field), 100);
  }
  // Pins the descriptor size, so the byte loop above covers the layout these tests rely on.
  EXPECT_EQ(sizeof(XSQLVAR), 160u);
}

// With no update transaction, the check raises code 22 naming the module, and
// AutoStartUpdateTransaction does nothing. With one assigned but not started, the check raises
// code 15 naming the transaction.
TEST_F(DataSetMemoryTest, UpdateTransactionChecks) {
  try {
    CheckUpdateTransaction(data_set_);
    FAIL() << "no error";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(error.ErrorCode(), 22);
    EXPECT_STREQ(error.what(), "Transaction not assigned for DataModule1.");
  }
  AutoStartUpdateTransaction(data_set_);
  EXPECT_EQ(GetUpdateTransaction(data_set_), nullptr);

  TVdSqlTransaction& transaction = runtime::MakeOwned<TVdSqlTransaction>(module_);
  transaction.SetName("Transaction1");
  data_set_.SetUpdateTransaction(&transaction);
  EXPECT_EQ(GetUpdateTransaction(data_set_), &transaction);
  // Without AutoStartUpdate the transaction stays as it is: not started.
  AutoStartUpdateTransaction(data_set_);
  EXPECT_FALSE(transaction.IsStarted());
  try {
    CheckUpdateTransaction(data_set_);
    FAIL() << "no error";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(error.ErrorCode(), 15);
    EXPECT_STREQ(error.what(), "DataModule1.Transaction1 :Transaction is not active.");
  }
}

TEST_F(DataSetMemoryTest, ArrayFieldTextAndWritesOutsideEditing) {
  TVdArrayField loose;
  // An array field outside any dataset holds an 8-byte identifier and reads as integer 0. It
  // ignores a written value without raising.
  EXPECT_EQ(loose.DataSize(), 8);
  EXPECT_EQ(loose.GetText(true), "(Array)");
  const runtime::Variant none = loose.AsVariant();
  EXPECT_EQ(none.VarType(), runtime::varInteger);
  EXPECT_EQ(none.ToInt32(), 0);
  loose.SetAsVariant(runtime::Variant(int32_t{5}));

  TVdArrayField& field = Add<TVdArrayField>("AI");
  Insert();
  const char id[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  field.SetNativeData(id);
  // "(ARRAY)" in capitals marks a field holding an identifier; "(Array)" marks a null one.
  EXPECT_EQ(field.GetText(false), "(ARRAY)");
  data_set_.Post();

  // Browsing: neither Null nor a value changes anything.
  field.SetAsVariant(runtime::Variant::Null());
  field.SetAsVariant(runtime::Variant(int32_t{5}));
  char read[8] = {};
  // Reading the native identifier back proves that neither write touched the posted bytes.
  ASSERT_TRUE(field.GetNativeData(read));
  EXPECT_EQ(std::memcmp(read, id, sizeof id), 0);

  data_set_.Edit();
  // In edit mode Null does take effect, and the text falls back to the null form.
  field.SetAsVariant(runtime::Variant::Null());
  EXPECT_TRUE(field.IsNull());
  EXPECT_EQ(field.GetText(true), "(Array)");
}

// The memory dataset has no statement column named AI, so reading the field raises code 41 instead
// of returning null.
TEST_F(DataSetMemoryTest, ArrayFieldWithoutAColumnOfItsName) {
  TVdArrayField& field = Add<TVdArrayField>("AI");
  Insert();
  try {
    field.AsVariant();
    FAIL() << "no error";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(error.ErrorCode(), 41);
    EXPECT_STREQ(error.what(), "Field \"AI\" not found.");
  }
}

// A client blob field counts an empty value as null, while an ordinary blob field keeps an empty,
// non-null string.
TEST_F(DataSetMemoryTest, ClientBlobFieldIsNullWhenEmpty) {
  TVdBlobField& client = Add<TVdBlobField>("BC");
  TVdBlobField& stored = Add<TVdBlobField>("BS");
  client.SetIsClientField(true);
  Insert();
  EXPECT_TRUE(client.IsNull());
  EXPECT_TRUE(client.AsVariant().IsNull());
  client.SetAsString("");
  stored.SetAsString("");
  EXPECT_TRUE(client.IsNull());
  EXPECT_TRUE(client.AsVariant().IsNull());
  EXPECT_FALSE(stored.IsNull());
  EXPECT_EQ(stored.AsVariant().ToString(), "");
  client.SetAsString("ab");
  EXPECT_FALSE(client.IsNull());
  EXPECT_EQ(client.AsVariant().ToString(), "ab");
}

TEST_F(DataSetMemoryTest, StringValuesStayWithinTheFieldSize) {
  runtime::TStringField& field = Add<runtime::TStringField>("S");
  field.SetSize(8);
  Insert();
  field.SetAsString("abcdefgh");
  // A text longer than Size, handed over NUL-terminated, is refused whole.
  const char longer[] = "abcdefghi";
  // SetFieldData with nine bytes for an 8-byte field raises EFieldError and leaves the stored
  // value alone.
  EXPECT_THROW(data_set_.SetFieldData(field, longer), runtime::EFieldError);
  EXPECT_EQ(field.AsString(), "abcdefgh");
  // A shrunk field reads its first Size bytes, NUL-terminated.
  field.SetSize(3);
  // The 'x' filling makes the NUL at index 3 show that GetData stopped after exactly 3 bytes.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(field.GetData(buffer));
  EXPECT_STREQ(buffer, "abc");
}

// With two places, 12.345 keeps 12.34 while 12.355 becomes 12.36, so a lone trailing 5 rounds
// toward an even last digit. "-0.5" and "1200" come back in their shortest form.
TEST_F(DataSetMemoryTest, BcdValuesAreKeptAsScaledIntegers) {
  runtime::TBCDField& field = Add<runtime::TBCDField>("N");
  field.SetSize(2);
  Insert();
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"12.34", "12.34"}, {"12.345", "12.34"}, {"12.355", "12.36"}, {"-0.5", "-0.5"}, {"1200", "1200"}};
  for (const auto& c : cases) {
    field.SetAsBCD(runtime::StrToBcd(c.text));
    EXPECT_EQ(runtime::BcdToStr(field.AsBCD()), c.expected) << c.text;
  }
  // 18 places: 1.5 fits 64 bits, 100 does not and changes nothing.
  field.SetSize(18);
  field.SetAsBCD(runtime::StrToBcd("1.5"));
  // Scaled by 10^18, 1.5 is 1.5e18, under the 64-bit limit of about 9.22e18, while 100 would be
  // 1e20. The refused assignment throws EConvertError and keeps 1.5.
  EXPECT_THROW(field.SetAsBCD(runtime::StrToBcd("100")), runtime::EConvertError);
  EXPECT_EQ(runtime::BcdToStr(field.AsBCD()), "1.5");
}

}  // namespace
}  // namespace sqllayer
