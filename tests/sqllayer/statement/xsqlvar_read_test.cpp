// Reading column values in every representation, on the real server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dbclient/vd_errors.h"
#include "runtime/format_settings.h"
#include "runtime/var_type.h"
#include "tests/sqllayer/statement/query_fixture.h"

namespace sqltest {
namespace {

using sqllayer::TVdXSQLVAR;

// Runs the read and returns the error code of the EVdClientError it throws, or -1 when the read
// returns normally; any other exception type passes through to the test.
int ClientErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const dbclient::EVdClientError& error) {
    return error.ErrorCode();
  }
  return -1;
}

// The suite inserts two rows once for every test here: row 1 fills the scalar columns, and row 2
// sets only ID, N and S so that the other columns read as null.
class ReadTest : public TableTTest {
 protected:
  static void SetUpTestSuite() {
    TableTTest::SetUpTestSuite();
    SqlTestSession session(Database(), "UTF8");
    session.ExecuteImmediate(
        "INSERT INTO T (ID, B, S, N, N6, N4, D, V, W, C, O, F, DP, DT, TM, TS, BI) VALUES (1, TRUE, 1, 123.45, "
        "3.000000, 0.01, 1.5, '\xD0\x96', '\xD0\x96', 'ab', 'abcdefgh', 1.5, 2.25, DATE '2024-02-29', "
        "TIME '12:00:00', TIMESTAMP '2024-02-29 12:00:00', 4294967301)");
    session.ExecuteImmediate("INSERT INTO T (ID, N, S) VALUES (2, -123.45, 2)");
    // The commit makes both rows visible to the separate session that each test opens.
    session.Commit();
  }
};

TEST_F(ReadTest, EveryReadOfEveryColumn) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "SELECT * FROM T ORDER BY ID");
  Execute(*query);
  sqllayer::TVdXSQLDA& columns = query->GetColumns();
  // Execute has already run, but no row has been fetched, so the column descriptors still report
  // null.
  EXPECT_TRUE(columns.Var(0).IsNull()) << "no row fetched yet";
  ASSERT_TRUE(Fetch(*query));
  // Each lookup returns a reference to the same descriptor on every call, so a reference taken
  // during row 1 shows row 2's value after the next Fetch.
  auto column = [&](const char* name) -> TVdXSQLVAR& { return query->ColumnByName(name); };

  struct TextCase {
    const char* name;
    std::string text;
  };
  // These are row 1's expected texts: N6 stored as 3.000000 reads "3" without its zeros, the CHAR
  // column C keeps its space padding up to five characters ("ab   "), a Boolean reads "True", and
  // AI, which row 1 never set, reads as empty text.
  for (const TextCase& c : {TextCase{"ID", "1"}, TextCase{"B", "True"}, TextCase{"S", "1"}, TextCase{"N", "123.45"},
                            TextCase{"N6", "3"}, TextCase{"N4", "0.01"}, TextCase{"D", "1.5"},
                            TextCase{"V", "\xD0\x96"}, TextCase{"W", "\xD0\x96"}, TextCase{"C", "ab   "},
                            TextCase{"O", "abcdefgh"}, TextCase{"F", "1.5"}, TextCase{"DP", "2.25"},
                            TextCase{"DT", "2024-02-29"}, TextCase{"TM", "12:00:00"},
                            TextCase{"TS", "2024-02-29 12:00:00"}, TextCase{"BI", "4294967301"},
                            TextCase{"AI", ""}}) {
    EXPECT_EQ(column(c.name).AsString(), c.text) << c.name;
  }

  TVdXSQLVAR& n = column("N");
  // N is held as a scaled SQL_INT64, so integer reads drop the fraction (123.45 gives 123), while
  // AsDouble applies the scale and the variant holds a double.
  EXPECT_EQ(n.SQLType(), SQL_INT64);
  EXPECT_EQ(n.AsInteger(), 123);
  EXPECT_EQ(n.AsInt64(), 123);
  EXPECT_DOUBLE_EQ(n.AsDouble(), 123.45);
  EXPECT_EQ(n.AsVariant().VarType(), runtime::varDouble);
  EXPECT_EQ(column("N6").AsInteger(), 3) << "scaled by integer division, not by an inexact power";
  TVdXSQLVAR& bi = column("BI");
  // 4294967301 is above the 32-bit range, so AsInteger fails with client error 33, while AsInt64
  // and an Int64 variant keep the whole value.
  EXPECT_EQ(ClientErrorOf([&] { bi.AsInteger(); }), 33);
  EXPECT_EQ(bi.AsInt64(), 4294967301);
  EXPECT_EQ(bi.AsVariant().VarType(), runtime::varInt64);
  EXPECT_TRUE(column("N4").AsBoolean()) << "raw 1, the scale is not applied";
  EXPECT_TRUE(column("B").AsBoolean());
  EXPECT_EQ(column("B").AsInteger(), 1);
  EXPECT_EQ(column("B").AsVariant().VarType(), runtime::varBoolean);
  // A Boolean converts to the integer 1 but refuses a 64-bit read.
  EXPECT_EQ(ClientErrorOf([&] { column("B").AsInt64(); }), 33);
  EXPECT_DOUBLE_EQ(column("D").AsDouble(), 1.5);
  EXPECT_EQ(column("D").AsVariant().VarType(), runtime::varDouble);
  EXPECT_DOUBLE_EQ(column("F").AsFloat(), 1.5);
  // 2.25 truncates to 2.
  EXPECT_EQ(column("DP").AsInt64(), 2);
  const double huge = 1e19;
  // The fetched buffer is overwritten with 1e19, which is above the largest signed 64-bit value
  // (about 9.22e18), so both integer reads must fail.
  std::memcpy(column("DP").SqlVar()->sqldata, &huge, sizeof huge);
  EXPECT_EQ(ClientErrorOf([&] { column("DP").AsInt64(); }), 33) << "outside 64 bits";
  EXPECT_EQ(ClientErrorOf([&] { column("DP").AsInteger(); }), 33);
  EXPECT_EQ(column("S").AsVariant().VarType(), runtime::varInteger);

  TVdXSQLVAR& tm = column("TM");
  // 12:00:00 is half a day: 0.5 as a date-time fraction, and 12 × 3600 × 1000 = 43200000
  // milliseconds in the timestamp's time field with a date of 0.
  EXPECT_DOUBLE_EQ(tm.AsDateTime(), 0.5);
  EXPECT_EQ(tm.AsTimeStamp(), (runtime::TTimeStamp{43200000, 0}));
  EXPECT_EQ(tm.AsVariant().VarType(), runtime::varDate);
  // A timestamp reads as its date plus the same 0.5 fraction of a day.
  EXPECT_DOUBLE_EQ(column("TS").AsDateTime(), column("DT").AsDateTime() + 0.5);
  EXPECT_EQ(column("DT").AsTimeStamp().Date, 738945);  // 29 February 2024 counted from 1 January of year 1
  // Date and timestamp columns refuse both integer and quad reads.
  EXPECT_EQ(ClientErrorOf([&] { column("DT").AsInteger(); }), 33);
  EXPECT_EQ(ClientErrorOf([&] { column("TS").AsQuad(); }), 33);

  TVdXSQLVAR& v = column("V");
  // Masking with 0xFF keeps only the low byte, and on this UTF8 connection that byte is 4.
  EXPECT_EQ(v.SQLSubtype() & 0xFF, 4) << "UTF8 text keeps its collation in the high byte";
  // The wide read gives one UTF-16 unit, and on a UTF8 connection the variant is an OLE string.
  EXPECT_EQ(v.AsWideString(), u"\u0416");
  EXPECT_EQ(v.AsVariant().VarType(), runtime::varOleStr);
  // Text that is neither a number nor a date fails with 33 instead of converting.
  EXPECT_EQ(ClientErrorOf([&] { v.AsInteger(); }), 33);
  EXPECT_EQ(ClientErrorOf([&] { v.AsDateTime(); }), 33);

  EXPECT_TRUE(column("AI").IsNull());
  EXPECT_TRUE(column("BL").IsNull());

  // The second row is fetched; n still refers to column N and now holds -123.45.
  ASSERT_TRUE(Fetch(*query));
  EXPECT_EQ(n.AsInt64(), -123) << "truncated toward zero";
  EXPECT_EQ(n.AsString(), "-123.45");
  EXPECT_FALSE(column("S").AsBoolean()) << "2 is not True";
  EXPECT_TRUE(column("B").IsNull());
  // A null Boolean reads as false rather than throwing.
  EXPECT_FALSE(column("B").AsBoolean());
  EXPECT_EQ(column("V").AsVariant().VarType(), runtime::varNull);
  // A null date reads as an all-zero timestamp.
  EXPECT_EQ(column("DT").AsTimeStamp(), (runtime::TTimeStamp{0, 0}));
  // Only two rows exist, so the third fetch fails and the query reports Eof.
  EXPECT_FALSE(Fetch(*query));
  EXPECT_TRUE(query->Eof());
}

TEST_F(ReadTest, TimesAreCutToMillisecondsAndNeverRoundIntoTheNextSecond) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  // With a fraction of 0.9999, rounding would carry into the next second, and for 23:59:59 into
  // the next day; the cases expect the text to stop at whole seconds and the value to stop at 999
  // ms.
  Describe(*query,
           "SELECT TIME '23:59:59.9999', TIME '12:34:56.9996', TIMESTAMP '2024-02-29 23:59:59.9999' "
           "FROM RDB$DATABASE");
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  sqllayer::TVdXSQLDA& columns = query->GetColumns();
  const struct {
    int32_t column;
    const char* text;
    runtime::TDateTime value;
  } cases[] = {{0, "23:59:59", runtime::EncodeTime(23, 59, 59, 999)},
               {1, "12:34:56", runtime::EncodeTime(12, 34, 56, 999)},
               {2, "2024-02-29 23:59:59", runtime::EncodeDate(2024, 2, 29) + runtime::EncodeTime(23, 59, 59, 999)}};
  // The plain text, the direct date-time read and the variant's double must all agree for each
  // case.
  for (const auto& c : cases) {
    EXPECT_EQ(columns.Var(c.column).AsString(), c.text);
    EXPECT_DOUBLE_EQ(columns.Var(c.column).AsDateTime(), c.value) << c.text;
    EXPECT_DOUBLE_EQ(columns.Var(c.column).AsVariant().ToDouble(), c.value) << c.text;
  }
}

TEST_F(ReadTest, TrimCharValuesAndTheLocalesSeparator) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  // TrimCharValues removes the trailing pad, so the CHAR value "ab   " reads as "ab".
  query->SetQueryOptions(sqllayer::TrimCharValues);
  Describe(*query, "SELECT C, N, D, DP, F FROM T WHERE ID = 1");
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  EXPECT_EQ(query->ColumnByName("C").AsString(), "ab");
  // The separator is a global setting, so it is saved and put back so that later tests keep the
  // original.
  const char separator = runtime::FormatSettings.DecimalSeparator;
  runtime::FormatSettings.DecimalSeparator = ',';
  // The same separator shows in the text of a scaled integer, a D value and a double precision
  // value.
  EXPECT_EQ(query->ColumnByName("N").AsString(), "123,45");
  EXPECT_EQ(query->ColumnByName("D").AsString(), "1,5");
  EXPECT_EQ(query->ColumnByName("DP").AsString(), "2,25");
  runtime::FormatSettings.DecimalSeparator = separator;
}

TEST_F(ReadTest, ArraysBlobsAndQuads) {
  SqlTestSession session(Database(), "UTF8");
  const std::string ints("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00", 12);
  // The raw element bytes are stored in row 2's array column through the session's slice helper.
  session.ExecuteImmediate("UPDATE T SET AI = ? WHERE ID = 2", {session.PutArraySlice("T", "AI", ints)});
  BoundQuery query(session);
  Describe(*query, "SELECT AI FROM T WHERE ID = 2");
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  TVdXSQLVAR& ai = query->ColumnByName("AI");
  EXPECT_TRUE(ai.IsArrayColumn());
  EXPECT_TRUE(ai.IsBlobOrArray());
  // An array column has fixed placeholder texts, and they differ in case: "(ARRAY)" as a string
  // and "(Array)" as a variant.
  EXPECT_EQ(ai.AsString(), "(ARRAY)");
  const runtime::Variant variant = ai.AsVariant();
  EXPECT_EQ(variant.VarType(), runtime::varString);
  EXPECT_EQ(variant.ToString(), "(Array)");
  // AsQuad returns the array identifier; a nonzero identifier shows that the update filled the
  // column.
  const ISC_QUAD id = ai.AsQuad();
  EXPECT_TRUE(id.gds_quad_high != 0 || id.gds_quad_low != 0);
  EXPECT_EQ(ClientErrorOf([&] { ai.AsInteger(); }), 33);

  // A quad carries an identifier and has no text.
  XSQLVAR& record = *ai.SqlVar();
  // The descriptor's type is rewritten to the odd SQL_QUAD + 1 form, which marks a nullable
  // column.
  record.sqltype = SQL_QUAD + 1;
  EXPECT_EQ(ClientErrorOf([&] { ai.AsString(); }), 33);
  EXPECT_EQ(ClientErrorOf([&] { ai.AsVariant(); }), 33);
  // The identifier stays readable after the text and variant reads have failed.
  EXPECT_EQ(ai.AsQuad().gds_quad_low, id.gds_quad_low);
  // The rollback undoes the update, so row 2 has no array again for other tests.
  session.Rollback();
}

TEST_F(ReadTest, BlobsReadAsTheirText) {
  SqlTestSession session(Database(), "UTF8");
  // The second argument of CreateBlob sets the segment size: BL's 7 bytes go in pieces of at most
  // 3 and must still read back whole, and BB's body holds a zero byte that must not end it.
  session.ExecuteImmediate("UPDATE T SET BL = ?, BB = ? WHERE ID = 2",
                           {session.CreateBlob("\xD0\x96 text", 3), session.CreateBlob(std::string("\0\1", 2))});
  BoundQuery query(session);
  Describe(*query, "SELECT BL, BB FROM T WHERE ID = 2");
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  EXPECT_EQ(query->ColumnByName("BL").AsString(), "\xD0\x96 text");
  EXPECT_EQ(query->ColumnByName("BB").AsString(), std::string("\0\1", 2));
  EXPECT_EQ(query->ColumnByName("BL").AsVariant().VarType(), runtime::varString);
  // A blob that cannot be read says why instead of showing a placeholder.
  const ISC_QUAD bogus{1, 1};
  // The fetched blob identifier is overwritten with {1, 1}, so opening that blob fails at the
  // server.
  std::memcpy(query->ColumnByName("BB").SqlVar()->sqldata, &bogus, sizeof bogus);
  EXPECT_THROW(query->ColumnByName("BB").AsString(), dbclient::EVdServerError);
  // After the transaction ended the error names the query and the column.
  session.Transaction().Rollback();
  try {
    query->ColumnByName("BL").AsString();
    ADD_FAILURE() << "read";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_STREQ(error.what(), "DataModule1.Query1.BL :Transaction is not active.");
  }
  // A new transaction is started so that the Describe and the Rollback below have one to work in.
  session.Transaction().StartTransaction();

  // Nothing is set on this blob-column parameter, so its text is only the placeholder.
  Describe(*query, "UPDATE T SET BL = ? WHERE ID = 2", {"P"});
  EXPECT_EQ(query->ServerParams().Var(0).AsString(), "(BLOB)") << "no blob value on the client yet";
  session.Rollback();
}

TEST_F(ReadTest, ColumnsReadNullUntilARowIsFetchedUnlessAProcedureAnswered) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "INSERT INTO T (ID) VALUES (9) RETURNING ID");
  // RETURNING makes the INSERT an exec-procedure statement, whose single answer arrives with
  // Execute; the record count stays 0 and the column holds 9 without any Fetch.
  EXPECT_EQ(query->StatementType(), sqllayer::kStatementExecProcedure);
  Execute(*query);
  EXPECT_EQ(query->GetRecordCount(), 0);
  EXPECT_FALSE(query->ColumnByName("ID").IsNull());
  EXPECT_EQ(query->ColumnByName("ID").AsInteger(), 9);
  session.Rollback();
}

TEST_F(ReadTest, TextOnEachConnectionCharacterSet) {
  struct Case {
    const char* char_set;
    const char* column;
    std::string bytes;
    std::u16string wide;
    runtime::TVarType variant_kind;
  };
  // The wide text is the same in every case while the bytes follow the connection's character set;
  // the variant is an OLE string only in the two cases whose bytes are the two-byte form.
  for (const Case& c : {Case{"UTF8", "W", "\xD0\x96", u"\u0416", runtime::varOleStr},
                        Case{"WIN1251", "W", "\xC6", u"\u0416", runtime::varString},
                        Case{"WIN1251", "V", "\xC6", u"\u0416", runtime::varString},
                        Case{"NONE", "W", "\xC6", u"\u0416", runtime::varString},
                        Case{"NONE", "V", "\xD0\x96", u"\u0416", runtime::varOleStr}}) {
    SqlTestSession session(Database(), c.char_set);
    BoundQuery query(session);
    Describe(*query, std::string("SELECT ") + c.column + " FROM T WHERE ID = 1");
    Execute(*query);
    ASSERT_TRUE(Fetch(*query));
    TVdXSQLVAR& column = query->GetColumns().Var(0);
    EXPECT_EQ(column.AsString(), c.bytes) << c.char_set << " " << c.column;
    EXPECT_EQ(column.AsWideString(), c.wide) << c.char_set << " " << c.column;
    EXPECT_EQ(column.AsVariant().VarType(), c.variant_kind) << c.char_set << " " << c.column;
  }
}

TEST(DialectOneRead, ANumericIsADoubleWithAScale) {
  ASSERT_TRUE(testsupport::FirebirdServerAnswers());
  testsupport::ScratchFolder folder;
  // In a dialect 1 database, NUMERIC(15,2) is stored as a double with scale -2, yet the text and
  // integer reads still give 123.45 and 123.
  SqlTestSession session(CreateDatabase(folder.Path() / "d1.fdb", 1));
  session.ExecuteImmediate("CREATE TABLE N (X NUMERIC(15,2))");
  session.Commit();
  session.ExecuteImmediate("INSERT INTO N VALUES (123.45)");
  BoundQuery query(session);
  Describe(*query, "SELECT X FROM N");
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  TVdXSQLVAR& x = query->GetColumns().Var(0);
  EXPECT_EQ(x.SQLType(), SQL_DOUBLE);
  EXPECT_EQ(x.SQLScale(), -2);
  EXPECT_DOUBLE_EQ(x.AsDouble(), 123.45);
  EXPECT_EQ(x.AsString(), "123.45");
  EXPECT_EQ(x.AsInteger(), 123);
}

}  // namespace
}  // namespace sqltest
