// Preparation and the application's values: user parameters aligned with
// the server's description, blob text, macros, array columns and the text
// sent to a Unicode connection; executed and fetched through the test kit.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dbclient/vd_errors.h"
#include "sqllayer/array/vd_array.h"
#include "sqllayer/array/variant_array_walk.h"
#include "tests/sqllayer/statement/prepare_fixture.h"

namespace sqltest {
namespace {

using sqllayer::TVdXSQLVAR;

// The same lookup by name among the user parameters. It throws when the name is absent, so a wrong
// name fails the test instead of yielding null.
TVdXSQLVAR& UserParam(BoundQuery& query, const std::string& name) {
  TVdXSQLVAR* param = query->GetUserParams().ByName(name);
  if (param == nullptr) throw std::runtime_error("no parameter " + name);
  return *param;
}

TEST_F(PrepareTest, ANullUserParameterTakesTheServersDescriptionAndStaysNull) {
  // Picks dialect 3 with UTF8 and dialect 1 with WIN1251 from kConnections.
  for (const Connection& connection : {kConnections[1], kConnections[2]}) {
    SCOPED_TRACE("dialect " + std::to_string(connection.dialect) + " " + connection.char_set);
    SqlTestSession session(Database(connection.dialect), connection.char_set);
    BoundQuery query(session);
    SetSql(*query, "INSERT INTO P (ID, NAME, N, TS, NOTE) VALUES (:ID, :NAME, :N, :TS, :NOTE)");
    // Only ID gets a value before Prepare. The other four stay null and must take the type, scale,
    // length and subtype that the server describes.
    UserParam(query, "ID").SetAsInteger(41);
    query->Prepare();
    for (const char* name : {"NAME", "N", "TS", "NOTE"}) {
      SCOPED_TRACE(name);
      TVdXSQLVAR& user = UserParam(query, name);
      const XSQLVAR& described = *query->ServerParams().ByName(name)->SqlVar();
      EXPECT_TRUE(user.IsNull());
      // The lowest bit of sqltype is the XSQLVAR nullable flag, so it is masked off; user and
      // server may differ only in that bit.
      EXPECT_EQ(user.SqlVar()->sqltype & ~1, described.sqltype & ~1);
      EXPECT_EQ(user.SqlVar()->sqlscale, described.sqlscale);
      EXPECT_EQ(user.SqlVar()->sqllen, described.sqllen);
      EXPECT_EQ(user.SqlVar()->sqlsubtype, described.sqlsubtype);
    }
    // A null parameter filled up to its full described length.
    UserParam(query, "NAME").SetAsString(std::string(20, 'x'));
    // N and TS are never assigned, so the stored row must hold nulls for them next to the full
    // 20-character NAME.
    Execute(*query);
    EXPECT_EQ(session.QueryText("SELECT ID, NAME, N, TS FROM P WHERE ID = 41"),
              (std::vector<SqlRow>{{"41", std::string(20, 'x'), std::nullopt, std::nullopt}}));
    session.Rollback();
  }
}

TEST_F(PrepareTest, TextGivenToABlobParameterSurvivesPreparation) {
  SqlTestSession session(Database(3), "UTF8");
  struct Case {
    const char* label;
    std::function<void(TVdXSQLVAR&)> assign;
    std::string stored;
  };
  const std::string long_text(40000, 'L');
  // Each case assigns before Prepare, and the blob parameter must keep the value through
  // preparation. That includes a number, which becomes the text 42, and a 40000-byte string.
  const Case cases[] = {
      {"text", [](TVdXSQLVAR& p) { p.SetAsString("a note with \xC3\xA9 in it"); }, "a note with \xC3\xA9 in it"},
      {"number", [](TVdXSQLVAR& p) { p.SetAsInteger(42); }, "42"},
      {"long text", [&](TVdXSQLVAR& p) { p.SetAsString(long_text); }, long_text},
  };
  // IDs run from 101 to 103, one per case, so the read below finds the row just written.
  int32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BoundQuery query(session);
    SetSql(*query, "INSERT INTO P (ID, NOTE) VALUES (:ID, :NOTE)");
    UserParam(query, "ID").SetAsInteger(++id);
    c.assign(UserParam(query, "NOTE"));
    query->Prepare();
    TVdXSQLVAR& note = UserParam(query, "NOTE");
    // After preparation the parameter has the server's blob type, whatever setter it was given.
    EXPECT_EQ(note.EffectiveSQLType(), SQL_BLOB);
    EXPECT_EQ(note.AsString(), c.stored);
    Execute(*query);

    // A second query reads the blob back, so the check covers the stored content and not only the
    // parameter's own copy.
    BoundQuery read(session);
    SetSql(*read, "SELECT NOTE FROM P WHERE ID = :ID");
    UserParam(read, "ID").SetAsInteger(id);
    read->Prepare();
    Execute(*read);
    ASSERT_TRUE(Fetch(*read));
    EXPECT_EQ(read->GetColumns().Var(0).AsString(), c.stored) << "stored as sent";
  }
  session.Rollback();
}

TEST_F(PrepareTest, WithMacrosPutInValuesAreKeptAndADayCountBecomesATimeStamp) {
  SqlTestSession session(Database(3), "UTF8");
  session.ExecuteImmediate("INSERT INTO P (ID, TS) VALUES (5, '2023-03-15 12:00:00')");
  BoundQuery query(session);
  // Holds the macro @TBL%P. TBL is itself a user parameter, and its value later replaces the macro
  // text.
  SetSql(*query, "SELECT COUNT(*) FROM @TBL%P WHERE TS = :TS AND ID = :ID");
  // A double given to a timestamp parameter. After Prepare it must be SQL_TIMESTAMP and still read
  // back as the same day count; the fetched count of 1 shows it matches row 5's stored value.
  UserParam(query, "TS").SetAsDouble(45000.5);
  UserParam(query, "ID").SetAsInteger(5);
  query->Prepare();
  EXPECT_TRUE(query->MacrosApplied());
  EXPECT_EQ(query->MacroParamNames().Count(), 0u);
  TVdXSQLVAR& ts = UserParam(query, "TS");
  EXPECT_EQ(ts.SQLType(), SQL_TIMESTAMP);
  EXPECT_DOUBLE_EQ(ts.AsDateTime(), 45000.5);
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  EXPECT_EQ(query->GetColumns().Var(0).AsInteger(), 1);
  query->Close();

  // A value written into the server's area survives a new text.
  query->ServerParams().ByName("ID")->SetAsInteger(9);
  // A new macro value makes the prepared text out of date, and ParamsStale reports this until the
  // next Prepare.
  UserParam(query, "TBL").SetAsString("P P1");
  EXPECT_TRUE(query->ParamsStale());
  query->Prepare();
  EXPECT_FALSE(query->ParamsStale());
  // rfind with position 0 only tests whether the text starts with the expanded macro.
  EXPECT_EQ(query->StatementText().rfind("SELECT COUNT(*) FROM P P1 WHERE", 0), 0u) << query->StatementText();
  // The 9 written into the server's area survives re-preparation. Yet execution sends the user's
  // ID of 5, since no row 9 exists and the count is still 1.
  EXPECT_EQ(query->ServerParams().ByName("ID")->AsInteger(), 9);
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  EXPECT_EQ(query->GetColumns().Var(0).AsInteger(), 1) << "the user's values go to the server";
  session.Rollback();
}

TEST_F(PrepareTest, AnArrayColumnGetsItsArrayObjectWhoseSliceReads) {
  SqlTestSession session(Database(3), "UTF8");
  const std::string raw("\x07\x00\x00\x00\xFE\xFF\xFF\xFF\x03\x00\x00\x00", 12);
  ISC_QUAD id = session.PutArraySlice("P", "AI", raw);
  // Row 7 gets the id of a slice written straight from raw element bytes.
  session.ExecuteImmediate("INSERT INTO P (ID, AI) VALUES (7, ?)", {id});
  BoundQuery query(session);
  SetSql(*query, "SELECT AI FROM P WHERE ID = :ID");
  UserParam(query, "ID").SetAsInteger(7);
  query->Prepare();
  // Preparation alone gives the array column an array object naming its table and field, before
  // any fetch.
  TVdXSQLVAR& column = query->GetColumns().Var(0);
  ASSERT_NE(column.ColumnArray(), nullptr);
  EXPECT_EQ(column.ColumnArray()->ArrayRelationName(), "P");
  EXPECT_EQ(column.ColumnArray()->ArrayFieldName(), "AI");
  Execute(*query);
  ASSERT_TRUE(Fetch(*query));
  // The fetched column holds the array id, and the slice is read with the session's database and
  // transaction handles.
  ISC_QUAD read_id = column.AsQuad();
  const runtime::Variant slice = column.ColumnArray()->ReadSlice(
      &read_id, session.Database().DBHandleAddress(), session.Transaction().TRHandleAddress());
  // Indices here start at 1, so index 1 maps to element 0 of the expected vector.
  for (int32_t index : {1, 2, 3}) {
    EXPECT_EQ(sqllayer::GetArrayElement(slice, std::span<const int32_t>(&index, 1)).ToInt32(),
              (std::vector<int32_t>{7, -2, 3}[static_cast<std::size_t>(index - 1)]));
  }
  session.Rollback();
}

TEST_F(PrepareTest, BindingAnArrayColumnNeedsAnEntryAndKeepsRoomForAnIdentifier) {
  SqlTestSession session(Database(3), "UTF8");
  BoundQuery query(session);
  SetSql(*query, "SELECT AI, ID FROM P");
  query->Prepare();
  // A null target column is refused with the client's index-range error.
  try {
    query->BindArrayColumn(nullptr, "P", "AI", false);
    ADD_FAILURE() << "bound";
  } catch (const dbclient::EVdClientError& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid parameter index (index exceeds permitted range).");
  }
  // Binding column 1, the INTEGER ID, makes it an array column for AI: type SQL_ARRAY and slice
  // size 12, which is three 4-byte integers.
  TVdXSQLVAR& other = query->GetColumns().Var(1);
  query->BindArrayColumn(&other, "P", "AI", false);
  ASSERT_NE(other.ColumnArray(), nullptr);
  EXPECT_EQ(other.SqlVar()->sqltype, SQL_ARRAY);
  EXPECT_EQ(other.ColumnArray()->SliceSize(), 12);

  // Another statement: the first column is now another array, in a record
  // that moved when the area grew.
  SetSql(*query, "SELECT AS2, AI, ID FROM P");
  query->Prepare();
  TVdXSQLVAR& first = query->GetColumns().Var(0);
  ASSERT_NE(first.ColumnArray(), nullptr);
  EXPECT_EQ(first.ColumnArray()->ArrayFieldName(), "AS2");
  // The array object must point at the column's current XSQLVAR, which would fail if it still
  // pointed where the record used to be.
  EXPECT_EQ(first.ColumnArray()->ArrayColumn(), first.SqlVar());
  // AS2 is SMALLINT[2], so 2 × 2 = 4 bytes.
  EXPECT_EQ(first.ColumnArray()->SliceSize(), 4);

  // A slice smaller than an identifier still leaves room for one.
  query->BindArrayColumn(&first, "P", "AS2", false);
  query->SetRecordCount(1);  // as after a fetch: the column's buffer is read
  // The 4-byte slice is smaller than an 8-byte ISC_QUAD, yet the id reads back whole and zero in
  // both halves.
  const ISC_QUAD id = first.AsQuad();
  EXPECT_EQ(id.gds_quad_high, 0);
  EXPECT_EQ(id.gds_quad_low, 0u);
}

TEST_F(PrepareTest, AStatementTextIsSentToAUnicodeConnectionAsUtf8Once) {
  SqlTestSession session(Database(3), "UTF8");
  BoundQuery query(session);
  SetSql(*query, "SELECT OCTET_LENGTH('\xC3\xA9'), CHAR_LENGTH('\xC3\xA9') FROM RDB$DATABASE WHERE 1 = :ONE");
  UserParam(query, "ONE").SetAsInteger(1);
  // The second round follows FreeHandle, so the text is prepared anew. Getting the same lengths, 2
  // and 1, both times shows that the text is not converted a second time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    query->Prepare();
    EXPECT_TRUE(query->SQLIsUtf8());
    Execute(*query);
    ASSERT_TRUE(Fetch(*query));
    EXPECT_EQ(query->GetColumns().Var(0).AsInteger(), 2);
    EXPECT_EQ(query->GetColumns().Var(1).AsInteger(), 1);
    query->Close();
    query->FreeHandle();
  }
}

}  // namespace
}  // namespace sqltest
