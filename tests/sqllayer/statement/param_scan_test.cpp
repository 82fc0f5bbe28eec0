// Taking up SQL text without a server: named parameters and macros, the text
// the server prepares, null comparisons and the parse errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbclient/vd_errors.h"
#include "runtime/component.h"
#include "runtime/memory_stream.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {
namespace {

// "DataModule1.Query1" with one line of SQL.
class ParamScanTest : public ::testing::Test {
 protected:
  // query_ is declared after module_, so it is destroyed first, while the module it was given
  // still exists.
  ParamScanTest() : module_(std::make_unique<runtime::TComponent>()) {
    module_->SetName("DataModule1");
    query_ = std::make_unique<TVdSqlQuery>(module_.get());
    query_->SetName("Query1");
  }

  // Clear and Add inside one update are taken up once, at EndUpdate. A parse error thrown there
  // leaves the parameters from the previous call.
  TVdSqlQuery& Query(const std::string& sql) {
    query_->BeginUpdate();
    query_->SQL().Clear();
    query_->SQL().Add(sql);
    query_->EndUpdate();
    return *query_;
  }

  // Names come in area order with repeats kept, and macros are listed along with the parameters.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    TVdXSQLDA& params = query_->GetUserParams();
    for (int32_t i = 0; i < params.Count(); ++i) names.push_back(params.Var(i).Name());
    return names;
  }

  std::unique_ptr<runtime::TComponent> module_;
  std::unique_ptr<TVdSqlQuery> query_;
};

TEST_F(ParamScanTest, ParametersAreFoundWithTheirClauseFlags) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
    bool in_where;
    bool stands_alone;
  };
  // Unquoted names are upper-cased and quoted ones kept, and '?A' names a parameter just as ':a'
  // does. Markers in strings, in comments, in an EXECUTE BLOCK body or in DDL are not parameters.
  // The flags are those of the last parameter: '* 2' or '||' after it means it does not stand
  // alone, and a parameter after ORDER BY is outside WHERE.
  const Case cases[] = {
      {"SELECT * FROM T WHERE A = :A AND B = :B", {"A", "B"}, true, true},
      {"SELECT :a, ?A FROM T", {"A", "A"}, false, false},
      {"SELECT * FROM T WHERE X = :\"My Param\"", {"My Param"}, true, true},
      {"SELECT * FROM T WHERE X = :P * 2", {"P"}, true, false},
      {"SELECT * FROM T WHERE X = :P || 'a'", {"P"}, true, false},
      {"SELECT * FROM T WHERE X = :P -- compared alone", {"P"}, true, true},
      {"SELECT * FROM T WHERE A = :A-- it's", {"A"}, true, true},
      {"SELECT * FROM T WHERE X = :P ORDER BY :Q", {"P", "Q"}, false, false},
      {"INSERT INTO T VALUES (:A, 'x:y', /* :C */ :D)", {"A", "D"}, false, false},
      {"EXECUTE BLOCK (X INT = :X) AS DECLARE V INT; BEGIN V = :X; END", {"X"}, false, false},
      {"EXECUTE BLOCK (ALIAS INT = :A) RETURNS (R INT) AS BEGIN R = :ALIAS; SUSPEND; END", {"A"}, false, false},
      {"CREATE PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN V = :V; END", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Query(c.sql);
    EXPECT_EQ(Names(), c.names);
    TVdXSQLDA& params = query_->GetUserParams();
    if (params.Count() == 0) continue;
    TVdXSQLVAR& last = params.Var(params.Count() - 1);
    EXPECT_EQ(last.InWhere(), c.in_where);
    EXPECT_EQ(last.StandsAlone(), c.stands_alone);
    // A newly found parameter is null and has no value assigned.
    EXPECT_TRUE(last.IsNull());
    EXPECT_FALSE(last.ValueAssigned());
  }
}

TEST_F(ParamScanTest, ServerTextKeepsEveryPositionAndMarksEachReference) {
  struct Case {
    const char* sql;
    const char* server_text;
  };
  const Case cases[] = {
      {"SELECT * FROM T WHERE A = :A AND B = :B", "SELECT * FROM T WHERE A = ?  AND B = ? \r\n"},
      {"SELECT :\"My Param\", 'it''s :x' FROM T", "SELECT ?          , 'it''s :x' FROM T\r\n"},
      {"SELECT * FROM T WHERE A = :A-- it's", "SELECT * FROM T WHERE A = ? -- it's\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TVdSqlQuery& query = Query(c.sql);
    // Each parameter gets a value first, because a null one compared with '=' would be rewritten
    // to IS NULL.
    for (int32_t i = 0; i < query.GetUserParams().Count(); ++i) query.GetUserParams().Var(i).SetAsInteger(1);
    query.RegenerateServerSQL();
    // Each reference becomes '?' padded with spaces to its own length, so later positions keep
    // their place: ':"My Param"' is 11 bytes and becomes '?' plus 10 spaces. A '\r\n' is appended.
    EXPECT_EQ(query.StatementText(), c.server_text);
    EXPECT_EQ(query.ServerParams().Count(), query.GetUserParams().Count());
    EXPECT_FALSE(query.ParamsStale());
  }
  Query("SELECT * FROM T");
  // Text without parameters gets its final form without a RegenerateServerSQL call.
  EXPECT_EQ(query_->StatementText(), "SELECT * FROM T\r\n");
  EXPECT_EQ(query_->GetUserParams().Count(), 0);
}

TEST_F(ParamScanTest, NullParametersBecomeNullTestsOnlyWhereTheComparisonAllows) {
  struct Case {
    const char* sql;
    const char* result;
  };
  // Only a null parameter standing alone after '=', '<>' or '!=' is rewritten. With '>=', LIKE, a
  // parenthesis or an expression the marker is kept. The returned text still holds ':P', because
  // replacing it with '?' is not part of this step.
  const Case cases[] = {
      {"SELECT * FROM T WHERE X = :P", "SELECT * FROM T WHERE X  IS NULL \r\n"},
      {"SELECT * FROM T WHERE X <> :P", "SELECT * FROM T WHERE X  IS NOT NULL \r\n"},
      {"SELECT * FROM T WHERE X != :P", "SELECT * FROM T WHERE X  IS NOT NULL \r\n"},
      {"SELECT * FROM T WHERE X >= :P", "SELECT * FROM T WHERE X >= :P\r\n"},
      {"SELECT * FROM T WHERE X LIKE :P", "SELECT * FROM T WHERE X LIKE :P\r\n"},
      {"SELECT * FROM T WHERE X = (:P)", "SELECT * FROM T WHERE X = (:P)\r\n"},
      {"SELECT * FROM T WHERE X = :P * 2", "SELECT * FROM T WHERE X = :P * 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Query(c.sql).ApplyMacrosAndNulls(), c.result);
  }

  TVdSqlQuery& query = Query("SELECT * FROM T WHERE X = :P");
  // Each of three conditions turns the rewrite off on its own: the Preparing state, the
  // NoIsNullSubstitution option, or a value set on the parameter. Each one is undone before the
  // next is tried.
  query.SetQueryState(Preparing);
  EXPECT_EQ(query.ApplyMacrosAndNulls(), "SELECT * FROM T WHERE X = :P\r\n");
  query.SetQueryState(0);
  query.SetQueryOptions(NoIsNullSubstitution);
  EXPECT_EQ(query.ApplyMacrosAndNulls(), "SELECT * FROM T WHERE X = :P\r\n");
  query.SetQueryOptions(0);
  query.GetUserParams().Var(0).SetAsInteger(4);
  EXPECT_EQ(query.ApplyMacrosAndNulls(), "SELECT * FROM T WHERE X = :P\r\n");
  EXPECT_FALSE(query.MacrosApplied());
}

TEST_F(ParamScanTest, MacrosUseTheirDefaultUntilSetAndAreDroppedFromTheServerArea) {
  // '@' starts a macro, and 'TBL%T' names TBL with the default T.
  TVdSqlQuery& query = Query("SELECT * FROM @TBL%T WHERE ID = :ID");
  EXPECT_EQ(Names(), (std::vector<std::string>{"TBL", "ID"}));
  TVdXSQLVAR& macro = *query.GetUserParams().FindByName("TBL");
  EXPECT_TRUE(macro.IsMacro());
  EXPECT_FALSE(macro.QuotedMacro());
  EXPECT_EQ(macro.MacroDefault(), "T");
  query.GetUserParams().FindByName("ID")->SetAsInteger(1);
  query.RegenerateServerSQL();
  // The macro's default goes into the text and the macro leaves the server area, which holds only
  // ID. ':ID' is 3 bytes and becomes '?' plus 2 spaces.
  EXPECT_EQ(query.StatementText(), "SELECT * FROM T WHERE ID = ?  \r\n");
  ASSERT_EQ(query.ServerParams().Count(), 1);
  EXPECT_EQ(query.ServerParams().Var(0).Name(), "ID");

  query.GetUserParams().FindByName("TBL")->SetAsString("ORDERS");
  // Setting a macro marks the server area stale, because the text around the markers changes.
  EXPECT_TRUE(query.ParamsStale());
  query.RegenerateServerSQL();
  EXPECT_EQ(query.StatementText(), "SELECT * FROM ORDERS WHERE ID = ?  \r\n");
  EXPECT_FALSE(query.ParamsStale());

  // A name the user area lacks is looked up in a fresh server area.
  query.GetUserParams().FindByName("TBL")->SetAsString("ITEMS");
  EXPECT_EQ(query.GetUserParams().FindByName("NO_SUCH"), nullptr);
  // The lookup of the missing name regenerated the area, so the text shows ITEMS without a
  // RegenerateServerSQL call.
  EXPECT_FALSE(query.ParamsStale());
  EXPECT_EQ(query.StatementText(), "SELECT * FROM ITEMS WHERE ID = ?  \r\n");

  Query("SELECT @@F%ID, NAME@ FROM T");
  EXPECT_EQ(query_->ApplyMacrosAndNulls(), "SELECT ID, NAME FROM T\r\n");

  // The prefix "%" is no default separator.
  query_->SetMacroPrefix('%');
  Query("SELECT * FROM %TBL%T WHERE ID = :ID");
  EXPECT_EQ(Names(), (std::vector<std::string>{"TBL", "ID"}));
  // The first '%' is taken as the prefix and the second as the separator, so TBL keeps the default
  // T.
  EXPECT_EQ(query_->GetUserParams().Var(0).MacroDefault(), "T");
}

TEST_F(ParamScanTest, QuotedMacroValuesBecomeOneLiteral) {
  struct Case {
    const char* value;
    const char* put_in;
  };
  // A '#' at the start of the default marks the macro as quoted. A value that is already a
  // well-formed literal, such as 'abc' or 'it''s', is kept, and a leading '#' is dropped. Any
  // other value has its quotes doubled and is wrapped in quotes, so "'a' OR 1=1 --'" stays a
  // single literal. AppliedValue keeps the value as it was set.
  const Case cases[] = {
      {"abc", "'abc'"},         {"#abc", "'abc'"},          {"'abc'", "'abc'"},
      {"", "''"},               {"O'Brien", "'O''Brien'"},  {"'a' OR 1=1 --'", "'''a'' OR 1=1 --'''"},
      {"'it''s'", "'it''s'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TVdSqlQuery& query = Query("SELECT * FROM T WHERE N = @V%#x");
    EXPECT_TRUE(query.GetUserParams().Var(0).QuotedMacro());
    query.GetUserParams().Var(0).SetAsString(c.value);
    EXPECT_EQ(query.ApplyMacrosAndNulls(), std::string("SELECT * FROM T WHERE N = ") + c.put_in + "\r\n");
    EXPECT_EQ(query.GetUserParams().Var(0).AppliedValue().ToString(), c.value);
  }
}

TEST_F(ParamScanTest, AMacroValueBringsItsParametersIntoTheServerAreaAndKeepsItsStringsToItself) {
  TVdSqlQuery& query = Query("SELECT * FROM @TBL%T WHERE ID = :ID");
  query.GetUserParams().FindByName("ID")->SetAsInteger(1);
  query.GetUserParams().FindByName("TBL")->SetAsString("T WHERE K = :K AND M = 'a:b' AND N = @N");
  // K appears only in the macro's value, so FindByName finds it in the regenerated server area,
  // not in the user area.
  TVdXSQLVAR* k = query.GetUserParams().FindByName("K");
  ASSERT_NE(k, nullptr) << "found in the regenerated server area";
  EXPECT_EQ(&k->Area(), &query.ServerParams());
  // Markers in the value are replaced and come before ID in the server area. The ':b' inside the
  // value's string and the '@N' in the value are left as text.
  EXPECT_EQ(query.StatementText(), "SELECT * FROM T WHERE K = ?  AND M = 'a:b' AND N = @N WHERE ID = ?  \r\n");
  ASSERT_EQ(query.ServerParams().Count(), 2);
  EXPECT_EQ(query.ServerParams().Var(0).Name(), "K");
  EXPECT_EQ(query.ServerParams().Var(1).Name(), "ID");

  // A string the value leaves open ends with the value.
  query.GetUserParams().FindByName("TBL")->SetAsString("T WHERE ':x' = '");
  query.RegenerateServerSQL();
  EXPECT_EQ(query.StatementText(), "SELECT * FROM T WHERE ':x' = ' WHERE ID = ?  \r\n");
  // ':x' sits inside the string the value opened, so only ID remains a parameter.
  EXPECT_EQ(query.ServerParams().Count(), 1);

  // A default's parameters are found before any value is set.
  Query("SELECT * FROM T WHERE @W%A=:A");
  ASSERT_NE(query_->GetUserParams().FindByName("A"), nullptr);
  EXPECT_EQ(query_->StatementText(), "SELECT * FROM T WHERE A=? \r\n");
}

TEST_F(ParamScanTest, ReparsingKeepsValuesOfParametersThatKeepTheirNamesButNotBlobs) {
  TVdSqlQuery& query = Query("SELECT * FROM T WHERE A = :A AND B = :B AND C = :C");
  query.GetUserParams().FindByName("A")->SetAsInteger(5);
  runtime::TMemoryStream body;
  body.Write("blob body", 9);
  query.GetUserParams().FindByName("B")->LoadValueStream(body);
  query.GetUserParams().FindByName("C")->SetAsString("kept");

  Query("SELECT * FROM T WHERE C = :C OR B = :B OR A = :A OR D = :D");
  TVdXSQLDA& params = query.GetUserParams();
  // Values follow names, not positions: A keeps 5 at its new index 2, and C keeps its string. B,
  // loaded from a stream, comes back null, and D is new and null.
  EXPECT_EQ(params.FindByName("A")->AsInteger(), 5);
  EXPECT_EQ(params.FindByName("A")->Index(), 2);
  EXPECT_EQ(params.FindByName("C")->AsString(), "kept");
  EXPECT_TRUE(params.FindByName("B")->IsNull());
  EXPECT_TRUE(params.FindByName("D")->IsNull());
  // MarkerStart is the 1-based position of the ':' in the new text. The 22 bytes of 'SELECT * FROM
  // T WHERE ', then 10 bytes each for 'C = :C OR ' and 'B = :B OR ', then 'A = ', put it at 47.
  EXPECT_EQ(params.FindByName("A")->MarkerStart(), 47);

  // A repeated name hands its values on occurrence by occurrence.
  Query("SELECT * FROM T WHERE A = :A OR E = :A");
  query.GetUserParams().FindByName("A")->SetAsInteger(6);
  Query("SELECT * FROM T WHERE A = :A OR E = :A OR F = :A");
  // The two earlier occurrences hand 6 to the first two. The third has nothing to take and stays
  // null.
  ASSERT_EQ(query.GetUserParams().Count(), 3);
  EXPECT_EQ(query.GetUserParams().Var(0).AsInteger(), 6);
  EXPECT_EQ(query.GetUserParams().Var(1).AsInteger(), 6);
  EXPECT_TRUE(query.GetUserParams().Var(2).IsNull());
}

TEST_F(ParamScanTest, AValueReachesEveryOccurrenceOfItsNameWhateverItsCase) {
  TVdSqlQuery& query = Query("SELECT * FROM T WHERE A = :\"My P\" OR B = :\"MY P\" OR C = :\"My P\" OR D = :Q");
  TVdXSQLDA& params = query.GetUserParams();
  ASSERT_EQ(params.Count(), 4);
  // Quoted names match one another whatever their case, so setting any of the three occurrences
  // sets all three, while Q stays untouched.
  for (int32_t set : {0, 1, 2}) {
    params.Var(set).SetAsInteger(set + 10);
    for (int32_t i : {0, 1, 2}) EXPECT_EQ(params.Var(i).AsInteger(), set + 10) << set << " " << i;
  }
  EXPECT_TRUE(params.Var(3).IsNull());
}

TEST_F(ParamScanTest, ParseErrorsNameTheQueryAndKeepThePreviousParameters) {
  struct Case {
    const char* sql;
    const char* reason;
  };
  const Case cases[] = {
      {"SELECT :A, 'abc FROM T", "EOF in string detected"},
      {"SELECT :A FROM T /* WHERE A = 1", "EOF in comment detected"},
      {"SELECT * FROM T WHERE A = : A", "Parameter name expected"},
      {"SELECT * FROM T WHERE A = ?", "Parameter name expected"},
      {"SELECT * FROM T WHERE A = :\"\"", "Parameter name expected"},
      {"SELECT * FROM @ T", "Parameter name expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Each case starts from a query whose only parameter is K, the list that must survive the
    // failing text.
    Query("SELECT * FROM T WHERE K = :K");
    try {
      Query(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const dbclient::EVdClientError& error) {
      // The message names the query as ':DataModule1.Query1' and ends with the reason. A bare '?',
      // ': A', an empty quoted name and '@ ' all count as a missing name.
      EXPECT_EQ(std::string(error.what()), std::string("SQL Parse Error in :DataModule1.Query1 \r\n\r\n") + c.reason);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"K"});
  }

  // While the module is loading the same text raises no error, and the parameter list stays at K.
  module_->BeginLoading();
  EXPECT_NO_THROW(Query("SELECT * FROM T WHERE A = : A"));
  EXPECT_EQ(Names(), std::vector<std::string>{"K"});
}

TEST_F(ParamScanTest, ChangesCollectedInAnUpdateAreTakenUpOnce) {
  query_->BeginUpdate();
  // The lines are joined before the scan, so the string opened on the first line closes on the
  // second. Taken up line by line, "SELECT 'a" would raise "EOF in string detected".
  query_->SQL().Add("SELECT 'a");
  query_->SQL().Add("b' FROM T WHERE A = :A");
  EXPECT_FALSE(query_->SQLParsed());
  query_->EndUpdate();
  EXPECT_TRUE(query_->SQLParsed());
  EXPECT_EQ(query_->SQLChangeCount(), 1);
  EXPECT_EQ(query_->SQLStamp(), "-1");
  EXPECT_EQ(Names(), std::vector<std::string>{"A"});
  EXPECT_EQ(query_->StatementText(), "");

  query_->SetParamCheck(false);
  // With ParamCheck off no parameters are looked for, so the '?' that raised a parse error above
  // is passed on as written.
  Query("SELECT * FROM T WHERE A = ?");
  EXPECT_EQ(query_->GetUserParams().Count(), 0);
  EXPECT_EQ(query_->StatementText(), "SELECT * FROM T WHERE A = ?\r\n");
}

TEST_F(ParamScanTest, MarkersCountOnlyOutsideStringsAndComments) {
  struct Case {
    const char* text;
    bool none;
  };
  // A line comment ends at the line break, so ':A' on the next line is a marker. The macro prefix
  // '@' counts as a marker too, while a lone ':' does not.
  const Case cases[] = {
      {"", true},         {":", true},           {":SELECT 1", true},   {"SELECT :A", false},
      {"SELECT ':A'", true}, {"SELECT 1 -- :A\r\n", true}, {"SELECT 1 -- x\r\n:A", false},
      {"SELECT /* :A */ 1", true}, {"SELECT @M", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(query_->HasNoParamMarkers(c.text), c.none);
  }
}

}  // namespace
}  // namespace sqllayer
