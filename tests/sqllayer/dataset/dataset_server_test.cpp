// The layer's dataset over the real server: the fields it makes for the
// columns of T on UTF8, WIN1251 and NONE connections, Boolean views, time
// texts with milliseconds, array and client blob fields.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "dbclient/vd_errors.h"
#include "runtime/data/field_error.h"
#include "runtime/safe_array.h"
#include "sqllayer/database/sql_transaction.h"
#include "sqllayer/dataset/dataset_operations.h"
#include "sqllayer/fields/array_field.h"
#include "sqllayer/fields/blob_field.h"
#include "sqllayer/fields/boolean_field.h"
#include "sqllayer/fields/integer_fields.h"
#include "sqllayer/fields/time_fields.h"
#include "tests/sqllayer/dataset/dataset_fixture.h"
#include "tests/support/sql/hex_text.h"

namespace sqltest {
namespace {

using runtime::TField;
using runtime::Variant;

class DataSetServerTest : public DataSetTableTest {};

// Packs the values as their raw host-order bytes, the form handed to PutArraySlice.
std::string Int32Slice(std::initializer_list<int32_t> values) {
  std::string bytes;
  for (int32_t value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  return bytes;
}

// Builds a one-dimensional variant array with bounds 1..n holding the values in order. For
// example, {7, 8, 9} puts 7 at index 1 and 9 at index 3.
Variant IntegerArray(std::initializer_list<int32_t> values) {
  runtime::SafeArray array(runtime::varVariant, {{1, static_cast<uint32_t>(values.size())}});
  int32_t index = 1;
  for (int32_t value : values) {
    const std::array<int32_t, 1> at{index++};
    array.PutElement(at, Variant(value));
  }
  return Variant(std::move(array));
}

// Walks dimension 1 from its low to its high bound. A value that is not an array gives an empty
// vector.
std::vector<int32_t> Elements(const Variant& value) {
  std::vector<int32_t> elements;
  const runtime::SafeArray* array = value.ArrayValue();
  if (array == nullptr) return elements;
  for (int32_t i = array->LowBound(1); i <= array->HighBound(1); ++i) {
    const std::array<int32_t, 1> at{i};
    elements.push_back(array->GetElement(at).ToInt32());
  }
  return elements;
}

// The field's stored bytes as the dataset hands them over.
std::string StoredBytes(const TField& field) {
  // The buffer is sized to DataSize, so text fields show their trailing terminator. A null field
  // gives the word "null" rather than bytes.
  std::string bytes(static_cast<std::size_t>(field.DataSize()), '\0');
  if (!field.GetData(bytes.data())) return "null";
  return Hex(bytes);
}

// Row 1 fills every column but AI through a UTF8 connection. Row 2 sets only ID, so every other
// field must read null there.
TEST_F(DataSetServerTest, EachColumnBecomesAFieldOfItsKindOnEachConnection) {
  {
    SqlTestSession writer(Database(), "UTF8");
    writer.ExecuteImmediate(
        "INSERT INTO T (ID, B, S, N, N6, N4, D, V, W, C, O, BL, BB, F, DP, DT, TM, TS, BI, BU, NB) VALUES "
        "(1, TRUE, -3, 123.45, 3.5, 1.25, 2.5, 'Ж', 'Ж', 'ab', x'01020304AABBCCDD', 'memo', 'bin', 1.5, 2.25, "
        "DATE '2024-02-29', TIME '12:30:05', TIMESTAMP '2024-02-29 12:30:05', 4294967301, 'blob text', 12.3456)");
    writer.ExecuteImmediate("INSERT INTO T (ID) VALUES (2)");
    writer.Commit();
  }
  struct Expected {
    const char* name;
    runtime::TFieldType type;
    int size;  // -1: the column's length in bytes
    const char* text;
  };
  // Size 0 marks types whose Size is unset, and a BCD's size is its number of decimal places. BI,
  // a whole number beyond 32 bits, is a BCD with none. C keeps its trailing blanks. A null text
  // skips the text check for columns whose bytes depend on the connection.
  const Expected expected[] = {
      {"ID", runtime::ftInteger, 0, "1"},        {"B", runtime::ftBoolean, 0, "True"},
      {"S", runtime::ftSmallint, 0, "-3"},       {"N", runtime::ftBCD, 2, "123.45"},
      {"N6", runtime::ftBCD, 6, "3.5"},          {"N4", runtime::ftFloat, 0, "1.25"},
      {"D", runtime::ftFloat, 0, "2.5"},         {"V", runtime::ftString, -1, nullptr},
      {"W", runtime::ftString, -1, nullptr},     {"C", runtime::ftString, -1, "ab   "},
      {"O", runtime::ftString, 8, nullptr},      {"BL", runtime::ftMemo, 0, "memo"},
      {"BB", runtime::ftBlob, 0, "bin"},         {"F", runtime::ftFloat, 0, "1.5"},
      {"DP", runtime::ftFloat, 0, "2.25"},       {"DT", runtime::ftDate, 0, "2024-02-29"},
      {"TM", runtime::ftTime, 0, "12:30:05"},    {"TS", runtime::ftDateTime, 0, "2024-02-29 12:30:05"},
      {"BI", runtime::ftBCD, 0, "4294967301"},   {"AI", runtime::ftBytes, 8, "(Array)"},
      {"BU", runtime::ftMemo, 0, "blob text"},   {"NB", runtime::ftBCD, 4, "12.3456"},
  };
  // The same stored row is read through three connection character sets. UTF8 and WIN1251 convert
  // the letter into two bytes and one byte respectively. NONE passes each column's stored bytes
  // unconverted, so V and W arrive differently.
  const struct {
    const char* char_set;
    bool text_is_utf8;
    const char* v;  // V and W as they arrive
    const char* w;
  } connections[] = {{"UTF8", true, "D0 96", "D0 96"}, {"WIN1251", false, "C6", "C6"}, {"NONE", false, "D0 96", "C6"}};
  for (const auto& connection : connections) {
    SCOPED_TRACE(connection.char_set);
    SqlTestSession session(Database(), connection.char_set);
    BoundDataSet data_set(session, "SELECT * FROM T ORDER BY ID");
    data_set->Open();
    // TextIsUtf8 follows the connection, and only UTF8 sets it.
    EXPECT_EQ(data_set->TextIsUtf8(), connection.text_is_utf8);
    ASSERT_EQ(data_set->Fields().size(), std::size(expected));
    ASSERT_EQ(data_set->FieldDescriptions().Count(), static_cast<int32_t>(std::size(expected)));
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.name);
      TField& field = data_set.Field(e.name);
      XSQLVAR column;
      sqllayer::GetColumnDescriptor(*data_set, &field, column);
      EXPECT_EQ(field.DataType(), e.type);
      // Text fields take the column's byte length, which grows with the connection's bytes per
      // character, so the expected size is read from the descriptor.
      EXPECT_EQ(field.Size(), e.size < 0 ? column.sqllen : e.size);
      if (e.text != nullptr) {
        EXPECT_EQ(field.GetText(true), e.text);
      }
      // FieldNo counts from 1 while the descriptions list counts from 0.
      const sqllayer::TFieldDescription& description = data_set->FieldDescriptions().Items(field.FieldNo() - 1);
      EXPECT_EQ(description.SqlType, column.sqltype);
      EXPECT_EQ(description.SqlScale, column.sqlscale);
      // Only O, the column holding raw bytes, is flagged as binary text.
      EXPECT_EQ(description.BinaryText, std::string(e.name) == "O");
      EXPECT_EQ(sqllayer::GetColumnScale(*data_set, &field), column.sqlscale);
    }
    // Only the leading bytes are compared, because the stored buffer is longer than the letter.
    EXPECT_EQ(StoredBytes(data_set.Field("V")).substr(0, std::strlen(connection.v)), connection.v);
    EXPECT_EQ(StoredBytes(data_set.Field("W")).substr(0, std::strlen(connection.w)), connection.w);
    // O shows its 8 bytes plus one terminating zero, since DataSize counts the terminator.
    EXPECT_EQ(StoredBytes(data_set.Field("O")), "01 02 03 04 AA BB CC DD 00");
    data_set->Next();
    for (const Expected& e : expected) {
      if (std::string(e.name) != "ID") {
        EXPECT_TRUE(data_set.Field(e.name).IsNull()) << e.name;
      }
    }
    data_set->Close();
    // The dataset made these fields for its columns, so closing discards them all.
    EXPECT_TRUE(data_set->Fields().empty());
  }
}

// On a WIN1251 connection, an application-set TextIsUtf8 survives Open. OCTETS columns read as hex
// text: the VARCHAR shows only its 2 bytes, and the CHAR(4) is padded with zero bytes to 4.
TEST_F(DataSetServerTest, OpenKeepsTextIsUtf8SetBeforeItAndOctetsShowTheirOwnLength) {
  SqlTestSession session(Database(), "WIN1251");
  BoundDataSet data_set(session,
                        "SELECT CAST(x'0102' AS VARCHAR(8) CHARACTER SET OCTETS) AS VO, "
                        "CAST(x'0102' AS CHAR(4) CHARACTER SET OCTETS) AS CO FROM RDB$DATABASE");
  data_set->SetTextIsUtf8(true);
  data_set->Open();
  EXPECT_TRUE(data_set->TextIsUtf8()) << "set by the application";
  EXPECT_EQ(data_set.Field("VO").AsString(), "0102");
  EXPECT_EQ(data_set.Field("CO").AsString(), "01020000");
  data_set->Close();
  data_set->SetTextIsUtf8(false);
  data_set->Open();
  // Once cleared by hand, the flag stays false because the connection is not UTF-8.
  EXPECT_FALSE(data_set->TextIsUtf8()) << "not a UTF-8 connection";
}

// Fields named in lower case bind to ID and to the quoted alias "Small", so the lookup ignores
// case even for a quoted alias. ColumnByName("id") returns the first column object itself.
TEST_F(DataSetServerTest, AFieldBindsToTheColumnThatTheLayersLookupFinds) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, S) VALUES (7, 3)");
  BoundDataSet data_set(session, "SELECT ID, S AS \"Small\" FROM T");
  for (const char* name : {"id", "small"}) {
    auto& field = runtime::MakeOwned<sqllayer::TVdIntegerField>(data_set.Module());
    field.SetFieldName(name);
    field.SetDataSet(&*data_set);
  }
  data_set->Open();
  EXPECT_EQ(data_set.Field("id").AsInteger(), 7);
  EXPECT_EQ(&data_set->SelectQuery().ColumnByName("id"), &data_set->SelectQuery().GetColumns().Var(0));
  EXPECT_EQ(data_set.Field("small").AsInteger(), 3);
  session.Rollback();
}

// Integer and smallint fields read as true only when positive: -1 and 0 are false, 7 is true.
// Writing true stores 1.
TEST_F(DataSetServerTest, IntegersAndSmallintsReadAsBooleansOnlyAboveZero) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, S) VALUES (-1, -1)");
  session.ExecuteImmediate("INSERT INTO T (ID, S) VALUES (0, 0)");
  session.ExecuteImmediate("INSERT INTO T (ID, S) VALUES (7, 7)");
  BoundDataSet data_set(session, "SELECT ID, S FROM T ORDER BY ID");
  auto& id = runtime::MakeOwned<sqllayer::TVdIntegerField>(data_set.Module());
  auto& s = runtime::MakeOwned<sqllayer::TVdSmallIntField>(data_set.Module());
  auto& ci = runtime::MakeOwned<sqllayer::TVdIntegerField>(data_set.Module());
  auto& cs = runtime::MakeOwned<sqllayer::TVdSmallIntField>(data_set.Module());
  // Two data fields bind to ID and S, and two calculated ones have no column behind them.
  for (auto [field, name, kind] : {std::tuple<TField*, const char*, runtime::TFieldKind>{&id, "ID", runtime::fkData},
                                   {&s, "S", runtime::fkData},
                                   {&ci, "CI", runtime::fkCalculated},
                                   {&cs, "CS", runtime::fkCalculated}}) {
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    field->SetDataSet(&*data_set);
  }
  data_set->Open();
  for (bool expected : {false, false, true}) {
    EXPECT_EQ(id.AsBoolean(), expected) << id.AsInteger();
    EXPECT_EQ(s.AsBoolean(), expected) << s.AsInteger();
    data_set->Next();
  }
  EXPECT_TRUE(data_set->Eof());
  data_set->First();
  data_set->Edit();
  id.SetAsBoolean(true);
  s.SetAsBoolean(true);
  EXPECT_EQ(id.AsInteger(), 1);
  EXPECT_EQ(s.AsInteger(), 1);
  data_set->Cancel();
  // The calculated fields accept values outside edit mode.
  ci.SetAsInteger(3);
  cs.SetAsInteger(3);
  ci.Clear();
  cs.Clear();
  EXPECT_TRUE(ci.IsNull());
  EXPECT_EQ(cs.AsInteger(), 3);
}

// Time fractions are stored in ten-thousandths of a second, so .0070 is 7 ms and shows as .007. A
// zero fraction is not shown, and the null row gives empty text.
TEST_F(DataSetServerTest, TimeTextsShowMillisecondsOnRequest) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, TM, TS) VALUES (1, '12:30:05.0070', '2024-02-29 12:30:05.0070')");
  session.ExecuteImmediate("INSERT INTO T (ID, TM, TS) VALUES (2, '12:30:05.0000', '2024-02-29 12:30:05.0000')");
  session.ExecuteImmediate("INSERT INTO T (ID, TM, TS) VALUES (3, NULL, NULL)");
  BoundDataSet data_set(session, "SELECT ID, TM, TS FROM T ORDER BY ID");
  data_set->Open();
  auto& time = dynamic_cast<sqllayer::TVdTimeField&>(data_set.Field("TM"));
  auto& stamp = dynamic_cast<sqllayer::TVdDateTimeField&>(data_set.Field("TS"));
  const struct {
    const char* time;
    const char* stamp;
  } rows[] = {{"12:30:05.007", "2024-02-29 12:30:05.007"}, {"12:30:05", "2024-02-29 12:30:05"}, {"", ""}};
  // ShowMsec applies to both the display text and the edit text of the time field.
  time.SetShowMsec(true);
  stamp.SetShowMsec(true);
  for (const auto& row : rows) {
    EXPECT_EQ(time.GetText(true), row.time);
    EXPECT_EQ(time.GetText(false), row.time);
    EXPECT_EQ(stamp.GetText(true), row.stamp);
    data_set->Next();
  }
  // Turning ShowMsec off drops the fraction even where it is non-zero.
  time.SetShowMsec(false);
  data_set->First();
  EXPECT_EQ(time.GetText(true), "12:30:05");
}

// A Boolean field can sit on a BOOLEAN column or on an integer one, and its texts come from
// StringTrue and StringFalse.
TEST_F(DataSetServerTest, BooleanFieldTextsOnABooleanAndAnIntegerColumn) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, B, S) VALUES (1, TRUE, 2)");
  session.ExecuteImmediate("INSERT INTO T (ID, B, S) VALUES (2, NULL, NULL)");
  BoundDataSet data_set(session, "SELECT B, S FROM T ORDER BY ID");
  auto& b = runtime::MakeOwned<sqllayer::TVdBooleanField>(data_set.Module());
  auto& s = runtime::MakeOwned<sqllayer::TVdBooleanField>(data_set.Module());
  for (auto [field, name] : {std::pair{&b, "B"}, {&s, "S"}}) {
    field->SetFieldName(name);
    field->SetStringTrue("Yes");
    field->SetStringFalse("No");
    field->SetDataSet(&*data_set);
  }
  data_set->Open();
  XSQLVAR column;
  sqllayer::GetColumnDescriptor(*data_set, &b, column);
  EXPECT_EQ(column.sqllen, 1);
  // The BOOLEAN column is 1 byte, but the field keeps a 4-byte value.
  EXPECT_EQ(b.DataSize(), 4);
  EXPECT_EQ(s.AsString(), "Yes");
  EXPECT_EQ(s.AsInteger(), 1);
  EXPECT_EQ(s.AsVariant().VarType(), runtime::varBoolean);
  EXPECT_TRUE(s.AsVariant().ToBoolean());
  // The raw 2 stays in the buffer, while the field reads it as true, 1 and "Yes".
  EXPECT_EQ(StoredBytes(s), "02 00 00 00");

  data_set->Edit();
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"yes", true}, {"YES", true}, {"1", true},  {"T", true}, {"t", true},
               {"no", false}, {"0", false},  {"F", false}, {"f", false}};
  for (const auto& c : cases) {
    // Setting the opposite value first means each string assignment must change the field, so a
    // text that did nothing would fail the check.
    b.SetAsBoolean(!c.expected);
    b.SetAsString(c.text);
    EXPECT_EQ(b.AsBoolean(), c.expected) << c.text;
  }
  // "Y" is not among the accepted texts, even though it starts StringTrue, so it raises
  // EFieldError.
  EXPECT_THROW(b.SetAsString("Y"), runtime::EFieldError);
  data_set->Cancel();
  data_set->Next();
  // Row 2 is null in both columns: empty text and a null variant.
  EXPECT_EQ(b.AsString(), "");
  EXPECT_TRUE(b.AsVariant().IsNull());
}

// Row 1 gets an array written before the dataset opens; row 2 has none.
TEST_F(DataSetServerTest, ArrayFieldReadsAndWritesWholeArrays) {
  SqlTestSession session(Database(), "UTF8");
  const ISC_QUAD array_id = session.PutArraySlice("T", "AI", Int32Slice({10, 20, 30}));
  session.ExecuteImmediate("INSERT INTO T (ID, AI) VALUES (1, ?)", {array_id});
  session.ExecuteImmediate("INSERT INTO T (ID) VALUES (2)");
  const std::string sql = "SELECT ID, AI FROM T ORDER BY ID";
  {
    BoundDataSet data_set(session, sql);
    data_set->Open();
    auto& ai = dynamic_cast<sqllayer::TVdArrayField&>(data_set.Field("AI"));
    EXPECT_EQ(ai.GetText(true), "(ARRAY)");
    EXPECT_EQ(Elements(ai.AsVariant()), (std::vector<int32_t>{10, 20, 30}));
    const std::string before = StoredBytes(ai);
    // While browsing, a written array is ignored and the identifier bytes stay the same.
    ai.SetAsVariant(IntegerArray({1, 2, 3}));
    EXPECT_EQ(StoredBytes(ai), before) << "browsing writes nothing";

    data_set->Edit();
    // In edit mode the write creates a new array with a new identifier.
    ai.SetAsVariant(IntegerArray({7, 8, 9}));
    EXPECT_NE(StoredBytes(ai), before);
    data_set->Post();
    ISC_QUAD id;
    ASSERT_TRUE(ai.GetNativeData(&id));
    // Post does not store the identifier in the row, so the test writes it with its own UPDATE.
    session.ExecuteImmediate("UPDATE T SET AI = ? WHERE ID = 1", {id});

    data_set->Next();
    // Row 2 has no array, so its text is the null form.
    EXPECT_EQ(ai.GetText(false), "(Array)");
  }
  {
    BoundDataSet data_set(session, sql);
    data_set->Open();
    EXPECT_EQ(Elements(data_set.Field("AI").AsVariant()), (std::vector<int32_t>{7, 8, 9}));
  }
  {
    // A field on a column without an array object reads False.
    BoundDataSet data_set(session, "SELECT ID FROM T ORDER BY ID");
    // An array field bound to the integer ID column finds no array object and reads a false
    // Boolean instead of raising.
    auto& id = runtime::MakeOwned<sqllayer::TVdArrayField>(data_set.Module());
    id.SetFieldName("ID");
    id.SetDataSet(&*data_set);
    data_set->Open();
    const Variant value = id.AsVariant();
    EXPECT_EQ(value.VarType(), runtime::varBoolean);
    EXPECT_FALSE(value.ToBoolean());
  }
  {
    // Without an update transaction, writing an array while editing raises code 22 naming the
    // module.
    BoundDataSet data_set(session, sql, false);
    data_set->Open();
    data_set->Edit();
    try {
      data_set.Field("AI").SetAsVariant(IntegerArray({4, 5, 6}));
      FAIL() << "no error";
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(error.ErrorCode(), 22);
      EXPECT_STREQ(error.what(), "Transaction not assigned for DataModule1.");
    }
  }
}

// The array may be created by the read transaction or by a separate auto-started one. Either way
// the field reads it back while editing and after Post, yet the row itself still holds no array.
TEST_F(DataSetServerTest, AnArrayGivenWhileEditingReadsBackAfterPostThroughEitherTransaction) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID) VALUES (1)");
  session.Commit();
  for (const bool own_update_transaction : {false, true}) {
    SCOPED_TRACE(own_update_transaction ? "an update transaction of its own" : "the read transaction updates");
    BoundDataSet data_set(session, "SELECT ID, AI FROM T");
    auto& update = runtime::MakeOwned<sqllayer::TVdSqlTransaction>(data_set.Module());
    update.AddDatabase(session.Database());
    if (own_update_transaction) {
      data_set->SetUpdateTransaction(&update);
      data_set->SetAutoStartUpdate(true);
    }
    data_set->Open();
    auto& ai = dynamic_cast<sqllayer::TVdArrayField&>(data_set.Field("AI"));
    data_set->Edit();
    ai.SetAsVariant(IntegerArray({7, 8, 9}));
    EXPECT_EQ(Elements(ai.AsVariant()), (std::vector<int32_t>{7, 8, 9})) << "while editing";
    data_set->Post();
    EXPECT_EQ(Elements(ai.AsVariant()), (std::vector<int32_t>{7, 8, 9})) << "after Post";
    EXPECT_EQ(session.QueryText("SELECT AI[1] FROM T"), (std::vector<SqlRow>{{std::nullopt}}))
        << "Post writes no row";
    // Rolls back the separate transaction so that nothing of this pass remains for the next one.
    if (update.IsStarted()) update.Rollback();
  }
  session.Rollback();
}

// Each row gets its array in the update transaction and stores it with a hand-written UPDATE
// through the dataset's update query. That transaction is committed before the next row.
TEST_F(DataSetServerTest, ArraysOfTwoUpdateTransactionsEachReadBackOnTheirOwnRowOnly) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID) VALUES (1)");
  session.ExecuteImmediate("INSERT INTO T (ID) VALUES (2)");
  session.Commit();
  for (const bool own_update_transaction : {false, true}) {
    SCOPED_TRACE(own_update_transaction ? "an update transaction of its own" : "the read transaction updates");
    // The update transaction outlives the dataset, whose update query it runs.
    sqllayer::TVdSqlTransaction own;
    own.AddDatabase(session.Database());
    // In one pass the separate transaction does the updating; in the other, the session's read
    // transaction does.
    sqllayer::TVdSqlTransaction& update = own_update_transaction ? own : session.Transaction();
    BoundDataSet data_set(session, "SELECT ID, AI FROM T ORDER BY ID", false);
    data_set->SetUpdateTransaction(&update);
    data_set->SetAutoStartUpdate(true);
    data_set->Open();
    auto& ai = dynamic_cast<sqllayer::TVdArrayField&>(data_set.Field("AI"));
    // Each row gets its array in a transaction of its own, which stores it
    // in the row; the server numbers the arrays of each transaction alike.
    const std::vector<int32_t> arrays[] = {{1, 2, 3}, {4, 5, 6}};
    for (const int row : {1, 2}) {
      SCOPED_TRACE(row);
      // The previous commit may have ended the transaction, so it is started again unless
      // something already restarted it.
      if (!update.IsStarted()) update.StartTransaction();
      const std::vector<int32_t>& elements = arrays[row - 1];
      data_set->Edit();
      ai.SetAsVariant(IntegerArray({elements[0], elements[1], elements[2]}));
      data_set->Post();
      EXPECT_EQ(Elements(ai.AsVariant()), elements);
      ISC_QUAD id;
      ASSERT_TRUE(ai.GetNativeData(&id));
      sqllayer::TVdSqlQuery& store = data_set->UpdateQuery();
      store.SQL().Clear();
      // The row number is part of the statement text, so the query is prepared again for each row.
      store.SQL().Add("UPDATE T SET AI = :AI WHERE ID = " + std::to_string(row));
      store.Prepare();
      // The new identifier is bound as a quad to the :AI parameter.
      store.GetUserParams().ByName("AI")->SetAsQuad(id);
      sqllayer::Execute(store);
      if (row == 2) {
        data_set->First();
        EXPECT_TRUE(ai.IsNull()) << "row 1 keeps the identifier of an array that ended with its transaction";
        if (!ai.IsNull()) {
          EXPECT_NE(Elements(ai.AsVariant()), elements) << "row 1 reads row 2's array";
        }
        data_set->Next();
        EXPECT_EQ(Elements(ai.AsVariant()), elements) << "row 2 while its transaction lasts";
      }
      // The session starts its transaction again at once.
      if (own_update_transaction) {
        own.Commit();
      } else {
        session.Commit();
      }
      data_set->Next();
    }
    // Reopening reads the rows from the server rather than from the dataset's buffer.
    data_set->Close();
    session.Commit();  // a read transaction that sees what the update transaction stored
    data_set->Open();
    TField& stored = data_set.Field("AI");
    for (const int row : {1, 2}) {
      EXPECT_EQ(Elements(stored.AsVariant()), arrays[row - 1]) << "row " << row << " once stored";
      data_set->Next();
    }
    // Clears both arrays so the next pass starts from rows without arrays.
    session.ExecuteImmediate("UPDATE T SET AI = NULL");
    session.Commit();
  }
}

// With FreeHandleOnClose, the statement keeps its three columns while the dataset is open, and the
// array and CHAR values stay readable. Close frees the handle, leaving it 0.
TEST_F(DataSetServerTest, WithFreeHandleOnCloseAnOpenDataSetKeepsItsColumnsUntilItCloses) {
  SqlTestSession session(Database(), "UTF8");
  const ISC_QUAD array_id = session.PutArraySlice("T", "AI", Int32Slice({4, 5, 6}));
  session.ExecuteImmediate("INSERT INTO T (ID, AI, C) VALUES (1, ?, 'ab')", {array_id});
  BoundDataSet data_set(session, "SELECT ID, AI, C FROM T");
  data_set->SelectQuery().SetQueryOptions(sqllayer::FreeHandleOnClose);
  data_set->Open();
  EXPECT_EQ(data_set->SelectQuery().GetColumns().Count(), 3);
  auto& ai = dynamic_cast<sqllayer::TVdArrayField&>(data_set.Field("AI"));
  EXPECT_EQ(Elements(ai.AsVariant()), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(data_set.Field("C").AsString(), "ab   ");
  data_set->Close();
  EXPECT_EQ(data_set->SelectQuery().StatementHandle(), 0u) << "freed as the dataset closes";
  session.Rollback();
}

// An array write needs a started update transaction. Without AutoStartUpdate it raises code 15
// naming Transaction2 and leaves the field null. With AutoStartUpdate, the write starts the
// transaction and succeeds.
TEST_F(DataSetServerTest, AnArrayWriteStartsTheUpdateTransactionOnlyWithAutoStartUpdate) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID) VALUES (1)");
  BoundDataSet data_set(session, "SELECT AI FROM T", false);
  auto& update = runtime::MakeOwned<sqllayer::TVdSqlTransaction>(data_set.Module());
  update.SetName("Transaction2");
  update.AddDatabase(session.Database());
  data_set->SetUpdateTransaction(&update);
  data_set->Open();
  data_set->Edit();
  TField& ai = data_set.Field("AI");
  try {
    ai.SetAsVariant(IntegerArray({1, 2, 3}));
    FAIL() << "no error";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(error.ErrorCode(), 15);
    EXPECT_STREQ(error.what(), "DataModule1.Transaction2 :Transaction is not active.");
  }
  EXPECT_TRUE(ai.IsNull());
  data_set->SetAutoStartUpdate(true);
  ai.SetAsVariant(IntegerArray({1, 2, 3}));
  EXPECT_TRUE(update.IsStarted());
  EXPECT_FALSE(ai.IsNull());
}

// An empty blob is a value for an ordinary blob field, but it reads as null once the field is
// marked as a client field.
TEST_F(DataSetServerTest, ClientBlobFieldWithAnEmptyBlobIsNull) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, BB) VALUES (1, ?)", {session.CreateBlob("")});
  BoundDataSet data_set(session, "SELECT BB FROM T");
  data_set->Open();
  auto& bb = dynamic_cast<sqllayer::TVdBlobField&>(data_set.Field("BB"));
  EXPECT_FALSE(bb.IsNull());
  EXPECT_EQ(bb.AsVariant().ToString(), "");
  bb.SetIsClientField(true);
  EXPECT_TRUE(bb.IsNull());
  EXPECT_TRUE(bb.AsVariant().IsNull());
}

// Asking a closed dataset for a column's scale prepares the select statement, numbers the field
// and fills the field descriptions without opening the dataset. N4's scale here is -2.
TEST_F(DataSetServerTest, AskingForAColumnPreparesTheStatementOfAClosedDataSet) {
  SqlTestSession session(Database(), "UTF8");
  BoundDataSet data_set(session, "SELECT ID, N4 FROM T");
  auto& n4 = runtime::MakeOwned<sqllayer::TVdSmallIntField>(data_set.Module());
  n4.SetFieldName("N4");
  n4.SetDataSet(&*data_set);
  EXPECT_EQ(sqllayer::GetColumnScale(*data_set, &n4), -2);
  EXPECT_TRUE(data_set->SelectQuery().Prepared());
  EXPECT_EQ(n4.FieldNo(), 2);
  EXPECT_FALSE(data_set->Active());
  ASSERT_EQ(data_set->FieldDescriptions().Count(), 2);
  EXPECT_EQ(data_set->FieldDescriptions().Items(1).SqlType, 501);
}

// Whether the server refuses at prepare or at fetch, the fields and cursor are cleared, so the
// next Open builds fields from the new statement alone.
TEST_F(DataSetServerTest, AFailedOpenLeavesTheDataSetClosedAndTheNextOpenStartsAfresh) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO T (ID, S) VALUES (1, 5)");
  // Refused by the server while preparing, and while fetching.
  BoundDataSet data_set(session, "SELECT ID, NOSUCH FROM T");
  // NOSUCH is refused while the statement is prepared.
  EXPECT_THROW(data_set->Open(), dbclient::EVdServerError);
  EXPECT_FALSE(data_set->Active());
  EXPECT_TRUE(data_set->Fields().empty());
  data_set->SelectQuery().SQL().Clear();
  data_set->SelectQuery().SQL().Add("SELECT ID, ID / 0 AS Q FROM T");
  // ID / 0 prepares, but the division fails when the row is fetched.
  EXPECT_THROW(data_set->Open(), dbclient::EVdServerError);
  EXPECT_FALSE(data_set->Active());
  EXPECT_TRUE(data_set->Fields().empty());
  EXPECT_FALSE(data_set->SelectQuery().CursorOpen());

  data_set->SelectQuery().SQL().Clear();
  data_set->SelectQuery().SQL().Add("SELECT S FROM T");
  data_set->Open();
  EXPECT_EQ(data_set.Field("S").AsInteger(), 5);
  data_set->Close();
  data_set->SelectQuery().SQL().Clear();
  data_set->SelectQuery().SQL().Add("SELECT ID FROM T");
  data_set->Open();
  // The earlier S field is gone, so the fields follow the current statement.
  EXPECT_EQ(data_set->FindField("S"), nullptr);
  EXPECT_EQ(data_set.Field("ID").AsInteger(), 1);
  data_set->Close();

  // A field of the dataset's own that has no column.
  auto& x = runtime::MakeOwned<sqllayer::TVdIntegerField>(data_set.Module());
  x.SetFieldName("X");
  x.SetDataSet(&*data_set);
  // A hand-added field that matches no column stops Open with EFieldError. The dataset stays
  // closed and keeps that field.
  try {
    data_set->Open();
    FAIL() << "no error";
  } catch (const runtime::EFieldError& error) {
    EXPECT_STREQ(error.what(), "Field 'X' not found");
  }
  EXPECT_FALSE(data_set->Active());
  EXPECT_EQ(data_set->Fields().size(), 1u);
}

}  // namespace
}  // namespace sqltest
