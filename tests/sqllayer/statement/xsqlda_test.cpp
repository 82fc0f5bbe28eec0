// Descriptor areas: sizing, name registration and lookup, and the
// initialization after a description on the real server.
#include <gtest/gtest.h>

#include <cstring>

#include "dbclient/vd_errors.h"
#include "tests/sqllayer/statement/query_fixture.h"

namespace sqltest {
namespace {

using sqllayer::TVdXSQLDA;

// Collects the descriptors' names in index order, so an area can be compared with one vector.
std::vector<std::string> ColumnNames(TVdXSQLDA& area) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < area.Count(); ++i) names.push_back(area.Var(i).Name());
  return names;
}

TEST(XsqldaLayout, TheClientLibrarysSizes) {
  EXPECT_EQ(sizeof(XSQLVAR), 160u);
  // The area length is a 24-byte header plus 160 bytes per record, so one record gives 184.
  EXPECT_EQ((TVdXSQLDA::XSQLDA_LENGTH)(0), 24u);
  EXPECT_EQ((TVdXSQLDA::XSQLDA_LENGTH)(1), 184u);
  EXPECT_EQ((TVdXSQLDA::XSQLDA_LENGTH)(3), static_cast<uint32_t>(XSQLDA_LENGTH(3)));
}

TEST(XsqldaSizing, GrowingKeepsRecordsAndShrinkingKeepsEverything) {
  TVdXSQLDA area(false);
  area.SetCount(2);
  area.AsXSQLDA()->sqlvar[0].sqltype = SQL_LONG;
  area.AsXSQLDA()->sqlvar[1].sqltype = SQL_SHORT;
  area.AsXSQLDA()->sqlvar[0].sqllen = 4;
  area.AsXSQLDA()->sqlvar[1].sqllen = 2;
  // Initialize gives each record a data buffer, and that buffer must survive the growth below.
  area.Initialize();
  sqllayer::TVdXSQLVAR* first = &area.Var(0);
  // Growing reallocates the raw area. The descriptor objects stay the same, but each must be
  // pointed again at its record in the new buffer, and the types and data pointers move with the
  // records.
  area.SetCount(5);
  EXPECT_EQ(area.Capacity(), 5);
  EXPECT_EQ(&area.Var(0), first) << "descriptors are kept";
  EXPECT_EQ(area.Var(0).SqlVar(), &area.AsXSQLDA()->sqlvar[0]) << "re-pointed into the moved buffer";
  EXPECT_EQ(area.Var(4).SqlVar(), &area.AsXSQLDA()->sqlvar[4]);
  EXPECT_EQ(area.Var(1).SQLType(), SQL_SHORT);
  EXPECT_NE(area.AsXSQLDA()->sqlvar[1].sqldata, nullptr);
  EXPECT_EQ(area.AsXSQLDA()->version, SQLDA_VERSION1);
  EXPECT_EQ(area.AsXSQLDA()->sqln, 5);
  // Shrinking lowers the count, sqln and sqld, but keeps the capacity of 5.
  area.SetCount(1);
  EXPECT_EQ(area.Count(), 1);
  EXPECT_EQ(area.Capacity(), 5);
  EXPECT_EQ(area.AsXSQLDA()->sqln, 1);
  EXPECT_EQ(area.AsXSQLDA()->sqld, 1);
  EXPECT_EQ(area.Names().Count(), 0u);
  EXPECT_EQ(area.Var(0).SqlVar(), &area.AsXSQLDA()->sqlvar[0]);
  // Once the count is 1, both -1 and 1 lie out of range; each raises code 23 with the same text.
  for (int32_t index : {-1, 1}) {
    try {
      area.Var(index);
      ADD_FAILURE() << index;
    } catch (const dbclient::EVdClientError& error) {
      EXPECT_EQ(error.ErrorCode(), 23);
      EXPECT_STREQ(error.what(), "XSQLDA index out of range.");
    }
  }
}

TEST(XsqldaNames, RepeatedParameterNamesFormAGroup) {
  TVdXSQLDA area(true);
  area.SetCount(4);
  // Lookup ignores case. So 'a' at 0 and 3 and 'A' at 2 form the three-member group, and
  // FindByName returns the last of them registered.
  area.AddName("a", 0, false);
  area.AddName("b", 1, false);
  area.AddName("A", 2, false);
  area.AddName("a", 3, false);
  EXPECT_EQ(area.Var(2).Name(), "A");
  EXPECT_EQ(area.FindByName("a"), &area.Var(3)) << "the last registration is found";
  EXPECT_EQ(area.SameNames().Count(), 3u);
  EXPECT_EQ(area.FindByName("B"), &area.Var(1));
  // Surrounding double quotes are stripped before the comparison.
  EXPECT_EQ(area.FindByName("\"b\""), &area.Var(1)) << "the comparison ignores case";
  EXPECT_EQ(area.FindByName("c"), nullptr);
  // A name added with the last flag set is found the same way when quoted.
  area.AddName("q", 0, true);
  EXPECT_EQ(area.FindByName("\"q\""), &area.Var(0));
  EXPECT_EQ(area.NameCache().Count(), 4u);
}

TEST(XsqldaInitialize, UnknownTypesAreRefused) {
  TVdXSQLDA area(false);
  area.SetCount(1);
  area.AsXSQLDA()->sqlvar[0].sqltype = 12345;
  try {
    area.Initialize();
    ADD_FAILURE();
  } catch (const dbclient::EVdClientError& error) {
    // The message shows 12344, not 12345: the lowest bit of the type, the nullable flag, is masked
    // off before the type is looked up.
    EXPECT_STREQ(error.what(), "Unknown SQL Data type (12344).");
  }
}

TEST(XsqldaInitialize, AFullLengthAliasIsCutForItsNumber) {
  // Firebird 3 allows 31 characters; the record has room for 32.
  TVdXSQLDA area(false);
  area.SetCount(2);
  // Both records carry the same 32-character alias. The second needs the suffix 1, so its last
  // character is dropped to keep 32 in all.
  const std::string a32(32, 'A');
  for (XSQLVAR* record : {&area.AsXSQLDA()->sqlvar[0], &area.AsXSQLDA()->sqlvar[1]}) {
    record->sqltype = SQL_LONG;
    record->sqllen = 4;
    std::memcpy(record->aliasname, a32.data(), 32);
    record->aliasname_length = 32;
  }
  area.Initialize();
  EXPECT_EQ(ColumnNames(area), (std::vector<std::string>{a32, a32.substr(0, 31) + "1"}));
  // The renamed alias is also written back into the record, with its length staying 32.
  EXPECT_EQ(std::string(area.AsXSQLDA()->sqlvar[1].aliasname, 32), a32.substr(0, 31) + "1");
  EXPECT_EQ(area.AsXSQLDA()->sqlvar[1].aliasname_length, 32);
}

class XsqldaServerTest : public TableTTest {};

TEST_F(XsqldaServerTest, ColumnsGetUniqueNames) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  const std::string a31(31, 'B');
  struct Case {
    std::string sql;
    std::vector<std::string> names;
  };
  std::string ten_repeats = "SELECT ";
  std::vector<std::string> ten_names{a31};
  // Eleven columns share one 31-character alias. Suffixes 1 to 9 fit within 32, but 10 forces the
  // name to be cut to 30 characters.
  for (int k = 0; k <= 10; ++k) ten_repeats += std::string(k == 0 ? "" : ", ") + "ID AS " + a31;
  for (int k = 1; k <= 9; ++k) ten_names.push_back(a31 + std::to_string(k));
  ten_names.push_back(a31.substr(0, 30) + "10");
  for (const Case& c : {
           // Unaliased expressions are named F_ plus their position, and repeated names get
           // numbers from 1. A generated F_1 that equals an explicit alias is left as it is.
           Case{"SELECT 1=1, 2=2 FROM RDB$DATABASE", {"F_1", "F_2"}},
           Case{"SELECT ID, ID, ID FROM T", {"ID", "ID1", "ID2"}},
           Case{"SELECT 1 AS F_1, 1=1 FROM RDB$DATABASE", {"F_1", "F_1"}},
           Case{ten_repeats + " FROM T", ten_names},
       }) {
    Describe(*query, c.sql);
    EXPECT_EQ(ColumnNames(query->GetColumns()), c.names) << c.sql;
  }
  // A quoted lowercase alias is found both quoted and in capitals, while the record keeps the
  // server's lowercase text.
  Describe(*query, "SELECT ID AS \"lower\", V FROM T");
  EXPECT_EQ(query->GetColumns().FindByName("\"lower\""), &query->GetColumns().Var(0));
  EXPECT_EQ(query->GetColumns().FindByName("LOWER"), &query->GetColumns().Var(0)) << "case never counts";
  EXPECT_EQ(&query->ColumnByName("v"), &query->GetColumns().Var(1));
  EXPECT_EQ(std::string(query->GetColumns().AsXSQLDA()->sqlvar[0].aliasname), "lower");
}

TEST_F(XsqldaServerTest, AnIsNullParameterIsDescribedAndInitialized) {
  SqlTestSession session(Database(), "UTF8");
  BoundQuery query(session);
  Describe(*query, "SELECT ID FROM T WHERE ? IS NULL");
  ASSERT_EQ(query->ServerParams().Count(), 1);
  XSQLVAR& record = *query->ServerParams().Var(0).SqlVar();
  // Even with this type, masked of its nullable bit, the parameter must get a data buffer from
  // initialization.
  EXPECT_EQ(record.sqltype & ~1, 32766);
  EXPECT_NE(record.sqldata, nullptr);
  // Setting the parameter to null makes the condition true, yet no row comes back because T is
  // empty.
  query->ServerParams().Var(0).SetIsNull(true);
  Execute(*query);
  EXPECT_FALSE(Fetch(*query));
}

}  // namespace
}  // namespace sqltest
