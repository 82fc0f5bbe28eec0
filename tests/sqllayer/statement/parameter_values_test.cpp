// The values the application gives to the parameters of a prepared
// statement reach the server as given and read back as given: characters
// outside the Basic Multilingual Plane, texts longer than a VARCHAR can hold,
// one assignment after another on the same statement, and short texts for
// fixed-length columns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbclient/vd_errors.h"
#include "runtime/memory_stream.h"
#include "runtime/variant.h"
#include "tests/sqllayer/statement/query_fixture.h"
#include "tests/support/sql/hex_text.h"

namespace sqltest {
namespace {

using sqllayer::TVdXSQLVAR;

// Columns of several character sets and lengths serve the tests below: U and W are VARCHAR(10), UC
// is CHAR(2), UC10 and WC are CHAR(10), S is VARCHAR(100), and there is one text blob and one
// binary blob. ID has no key, so tests may repeat an ID; each test finds its rows by ID and rolls
// them back.
constexpr const char* kTableV =
    "CREATE TABLE V (ID INTEGER NOT NULL, U VARCHAR(10) CHARACTER SET UTF8, UC CHAR(2) CHARACTER SET UTF8, "
    "UC10 CHAR(10) CHARACTER SET UTF8, W VARCHAR(10) CHARACTER SET WIN1252, WC CHAR(10) CHARACTER SET WIN1252, "
    "S VARCHAR(100), TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY)";

class ParameterValuesTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. It makes a dialect-3 UTF8 database in a scratch folder and
  // commits table V, so every test starts from the same empty table as long as each one rolls back
  // its inserts.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testsupport::ScratchFolder>();
    database_ = CreateDatabase(folder_->Path() / "v.fdb", 3, "UTF8");
    SqlTestSession session(database_);
    session.ExecuteImmediate(kTableV);
    session.Commit();
  }
  static void TearDownTestSuite() { folder_.reset(); }
  // Every test needs a running server; a failed check stops the test before any connection is
  // tried.
  void SetUp() override { ASSERT_TRUE(testsupport::FirebirdServerAnswers()); }

  static const std::string& Database() { return database_; }

  // Prepares `sql` with its named parameters.
  static void Prepare(BoundQuery& query, const std::string& sql) {
    // Clearing first makes the statement text exactly `sql`, so a query given new text keeps no
    // earlier lines.
    query->SQL().Clear();
    query->SQL().Add(sql);
    query->Prepare();
  }
  // Looks the name up among the user parameters, not the server's description. It throws instead
  // of returning null, so a misspelt name fails the test at once.
  static TVdXSQLVAR& Param(BoundQuery& query, const std::string& name) {
    TVdXSQLVAR* param = query->GetUserParams().ByName(name);
    if (param == nullptr) throw std::runtime_error("no parameter " + name);
    return *param;
  }

 private:
  static inline std::unique_ptr<testsupport::ScratchFolder> folder_;
  static inline std::string database_;
};

TEST_F(ParameterValuesTest, AFourByteCharacterIsStoredAsGiven) {
  SqlTestSession session(Database(), "UTF8");
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600
  struct Assignment {
    const char* label;
    std::function<void(TVdXSQLVAR&)> assign;
  };
  // Three ways of giving the same character: UTF8 bytes, a UTF-16 string and a variant. Each must
  // end up as the same four bytes.
  const Assignment assignments[] = {
      {"SetAsString", [&](TVdXSQLVAR& p) { p.SetAsString(face); }},
      {"SetAsWideString", [](TVdXSQLVAR& p) { p.SetAsWideString(u"\U0001F600"); }},
      {"SetAsVariant", [](TVdXSQLVAR& p) { p.SetAsVariant(runtime::Variant(u"\U0001F600")); }},
  };
  // IDs run from 1 to 6, one per column and assignment, so each SELECT below reads only the row
  // just inserted.
  int id = 0;
  for (const char* column : {"U", "UC"}) {
    for (const Assignment& a : assignments) {
      SCOPED_TRACE(std::string(column) + " " + a.label);
      BoundQuery query(session);
      Prepare(query, std::string("INSERT INTO V (ID, ") + column + ") VALUES (:ID, :X)");
      Param(query, "ID").SetAsInteger(++id);
      a.assign(Param(query, "X"));
      // Before execution the parameter already reads back as the UTF8 bytes, whatever form it was
      // given in.
      EXPECT_EQ(Hex(Param(query, "X").AsString()), Hex(face));
      Execute(*query);
      // Casting to OCTETS returns the stored bytes undecoded, so bytes are compared, not
      // characters. VARCHAR(8) holds the 4-byte character plus the 1-byte CHAR(2) blank.
      const auto rows = session.QueryText(std::string("SELECT CAST(") + column +
                                          " AS VARCHAR(8) CHARACTER SET OCTETS) FROM V WHERE ID = " +
                                          std::to_string(id));
      ASSERT_EQ(rows.size(), 1u);
      // CHAR(2) fills its second character with a blank.
      EXPECT_EQ(Hex(rows[0][0].value_or("")), Hex(std::string(column) == "UC" ? face + " " : face));
    }
  }
  // Rolling back leaves V empty for the other tests.
  session.Rollback();
}

TEST_F(ParameterValuesTest, ALongTextIsRefusedByAVarcharAndStoredWholeInATextBlob) {
  SqlTestSession session(Database(), "UTF8");
  // 40000 single-byte characters, far more than the 100 that S holds.
  const std::string long_text(40000, 'L');
  BoundQuery query(session);
  Prepare(query, "INSERT INTO V (ID, S) VALUES (:ID, :S)");
  Param(query, "ID").SetAsInteger(101);
  Param(query, "S").SetAsString(long_text);
  // The server must refuse the value, and the refusal must reach the caller as a server error
  // naming the truncation.
  try {
    Execute(*query);
    ADD_FAILURE() << "a varchar(100) took 40000 bytes";
  } catch (const dbclient::EVdServerError& error) {
    EXPECT_NE(std::string(error.what()).find("String right truncation."), std::string::npos) << error.what();
  }
  // A refused insert leaves no row for ID 101.
  EXPECT_EQ(session.QueryText("SELECT COUNT(*) FROM V WHERE ID = 101"), (std::vector<SqlRow>{{"0"}}));
  // The same prepared statement is reused after the failure. ID still holds 101 and only S
  // changes, so the row for 101 gets the new text.
  Param(query, "S").SetAsString("hello again");
  Execute(*query);
  // A shorter value follows a longer one and must not keep any of its bytes: row 102 must read
  // just x.
  Param(query, "ID").SetAsInteger(102);
  Param(query, "S").SetAsString("x");
  Execute(*query);
  EXPECT_EQ(session.QueryText("SELECT ID, S FROM V WHERE ID IN (101, 102) ORDER BY ID"),
            (std::vector<SqlRow>{{"101", "hello again"}, {"102", "x"}}));

  // A text blob has no such limit. All 40000 bytes go in, and the REPLACE result of length 0 shows
  // that every character is still an L.
  BoundQuery blob(session);
  Prepare(blob, "INSERT INTO V (ID, TB) VALUES (103, :TB)");
  Param(blob, "TB").SetAsString(long_text);
  Execute(*blob);
  EXPECT_EQ(session.QueryText("SELECT OCTET_LENGTH(TB), CHAR_LENGTH(TB), CHAR_LENGTH(REPLACE(TB, 'L', '')) "
                              "FROM V WHERE ID = 103"),
            (std::vector<SqlRow>{{"40000", "40000", "0"}}));
  session.Rollback();
}

TEST_F(ParameterValuesTest, EachAssignmentReplacesTheValueStream) {
  SqlTestSession session(Database(), "UTF8");
  session.ExecuteImmediate("INSERT INTO V (ID, BB) VALUES (200, 'BODY-B')");
  // Row 202 is given this existing blob's id as a quad, so it must read the same BODY-B content.
  const ISC_QUAD body_b = session.QueryId("SELECT BB FROM V WHERE ID = 200");
  BoundQuery query(session);
  Prepare(query, "INSERT INTO V (ID, BB) VALUES (:ID, :BB)");
  // The stream is rewound after writing, so loading starts at the first of its six bytes.
  runtime::TMemoryStream body_a;
  body_a.Write("BODY-A", 6);
  body_a.SetPosition(0);
  Param(query, "ID").SetAsInteger(201);
  Param(query, "BB").LoadValueStream(body_a);
  Execute(*query);
  // Each later assignment to BB (a quad, a string, a long string, then null) must replace the one
  // before. The expected rows show that no earlier stream carries over.
  Param(query, "ID").SetAsInteger(202);
  Param(query, "BB").SetAsQuad(body_b);
  Execute(*query);
  Param(query, "ID").SetAsInteger(203);
  Param(query, "BB").SetAsString("BODY-C");
  Execute(*query);
  Param(query, "ID").SetAsInteger(204);
  Param(query, "BB").SetAsString(std::string(40000, 'D'));
  Execute(*query);
  Param(query, "ID").SetAsInteger(205);
  // Null comes last: row 205 expects null for both the substring and the length.
  Param(query, "BB").SetIsNull(true);
  Execute(*query);
  EXPECT_EQ(session.QueryText("SELECT ID, CAST(SUBSTRING(BB FROM 1 FOR 6) AS VARCHAR(6)), OCTET_LENGTH(BB) "
                              "FROM V WHERE ID > 200 ORDER BY ID"),
            (std::vector<SqlRow>{{"201", "BODY-A", "6"},
                                 {"202", "BODY-B", "6"},
                                 {"203", "BODY-C", "6"},
                                 {"204", "DDDDDD", "40000"},
                                 {"205", std::nullopt, std::nullopt}}));
  session.Rollback();
}

TEST_F(ParameterValuesTest, ATextParameterReadsBackWhole) {
  // Connection character sets UTF8 and NONE, each tried against both the UTF8 and the WIN1252
  // columns.
  for (const char* char_set : {"UTF8", "NONE"}) {
    SqlTestSession session(Database(), char_set);
    for (const char* column : {"U", "UC10", "W", "WC"}) {
      BoundQuery query(session);
      Prepare(query, std::string("INSERT INTO V (ID, ") + column + ") VALUES (300, :X)");
      // Lengths 5, 1 and 8 all fit the ten-character columns. For the CHAR columns the value read
      // back must not gain padding up to 10.
      for (const std::string text : {"hello", "a", "abcdefgh"}) {
        SCOPED_TRACE(std::string(char_set) + " " + column + " " + text);
        TVdXSQLVAR& param = Param(query, "X");
        param.SetAsString(text);
        EXPECT_EQ(param.AsString(), text);
        EXPECT_EQ(param.AsVariant().ToString(), text);
        Execute(*query);
        // After execution the server's copy of X must still equal the text as given, with no
        // padding from a CHAR column.
        EXPECT_EQ(query->ServerParams().ByName("X")->AsString(), text) << "the value the server was sent";
      }
    }
    // Each connection rolls back the rows with ID 300 that it inserted.
    session.Rollback();
  }
}

}  // namespace
}  // namespace sqltest
