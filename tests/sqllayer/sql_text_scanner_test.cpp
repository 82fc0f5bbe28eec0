/*
 * Checks how the scanner reads SQL text without a server: the statement kind that the leading
 * keywords give and whether parameter markers are allowed, where the skip over leading blanks and
 * comments stops, whether WHERE or a clause-ending keyword sits at a position, and how a macro
 * token splits into a name and a default. Positions are 1-based: an empty text leaves the scanner
 * at 1, and two leading spaces leave it at 3. The free functions work on a position inside a given
 * string and do not allocate.
 */
#include "sqllayer/text/sql_text_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "sqllayer/text/clause_tests.h"
#include "sqllayer/text/macro_token.h"
#include "tests/sqllayer/allocation_counter.h"

namespace sqllayer {
namespace {

using namespace std::string_literals;

struct KindCase {
  std::string text;
  TStatementKind kind;
};

class StatementKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(StatementKindTest, ClassifiesByLeadingKeywords) {
  TSqlTextScanner scanner;
  scanner.SetText(GetParam().text);
  EXPECT_EQ(scanner.StatementKind(), GetParam().kind) << GetParam().text;
  // Markers are allowed for every kind except DataDefinition, Other included, so the `:V` in the
  // CREATE PROCEDURE case is not taken as a marker.
  EXPECT_EQ(scanner.MarkersAllowed(), GetParam().kind != TStatementKind::DataDefinition);
}

// Keywords match in any case and need a blank, a line end, '(' or a '--' comment after them, so a
// bare keyword or 'SELECT*' gives Other. MERGE counts as Select. A keyword glued to a closing
// comment, '(', ';', a lone '-' or '/', or a non-ASCII byte gives Other. A comment may sit inside
// EXECUTE PROCEDURE but not inside SET GENERATOR. Other SET forms, SAVEPOINT and COMMIT give
// Other.
INSTANTIATE_TEST_SUITE_P(
    Texts, StatementKindTest,
    ::testing::Values(
        KindCase{"select * from T\r\n", TStatementKind::Select},
        KindCase{"SeLeCt ", TStatementKind::Select},
        KindCase{"MERGE INTO T USING S ON 1=1\r\n", TStatementKind::Select},
        KindCase{"SELECT*FROM T\r\n", TStatementKind::Other},
        KindCase{"SELECT(1) FROM RDB$DATABASE\r\n", TStatementKind::Select},
        KindCase{"SELECT--c\nFROM T\r\n", TStatementKind::Select},
        KindCase{"SELECT", TStatementKind::Other},
        KindCase{"SELECT\r\n", TStatementKind::Select},
        KindCase{"-- note\nUPDATE T SET A = 1\r\n", TStatementKind::Update},
        KindCase{"/* note */ DELETE FROM T\r\n", TStatementKind::Delete},
        KindCase{"/* note */DELETE FROM T\r\n", TStatementKind::Other},
        KindCase{"(SELECT 1 FROM T)\r\n", TStatementKind::Other},
        KindCase{";SELECT 1 FROM T\r\n", TStatementKind::Other},
        KindCase{"insert into T values (1)\r\n", TStatementKind::Insert},
        KindCase{"EXECUTE /* x */ PROCEDURE P\r\n", TStatementKind::ExecuteProcedure},
        KindCase{"execute block as begin end\r\n", TStatementKind::ExecuteBlock},
        KindCase{"EXECUTE PROCEDURE", TStatementKind::Other},
        KindCase{"SET GENERATOR G TO 5\r\n", TStatementKind::DataDefinition},
        KindCase{"set  generator g to 5\r\n", TStatementKind::DataDefinition},
        KindCase{"SET /* x */ GENERATOR G TO 5\r\n", TStatementKind::Other},
        KindCase{"SET STATISTICS INDEX I\r\n", TStatementKind::Other},
        KindCase{"SET TRANSACTION\r\n", TStatementKind::Other},
        KindCase{"SAVEPOINT S1\r\n", TStatementKind::Other},
        KindCase{"CREATE PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN V = :V; END\r\n",
                 TStatementKind::DataDefinition},
        KindCase{"COMMENT ON TABLE T IS 'x'\r\n", TStatementKind::DataDefinition},
        KindCase{"RECREATE TABLE T (A INTEGER)\r\n", TStatementKind::DataDefinition},
        KindCase{"alter table T drop A\r\n", TStatementKind::DataDefinition},
        KindCase{"DROP TABLE T\r\n", TStatementKind::DataDefinition},
        KindCase{"DECLARE EXTERNAL FUNCTION F\r\n", TStatementKind::DataDefinition},
        KindCase{"COMMIT\r\n", TStatementKind::Other},
        KindCase{"", TStatementKind::Other},
        KindCase{"/* SELECT never closed", TStatementKind::Other},
        KindCase{"- SELECT 1\r\n", TStatementKind::Other},
        KindCase{"/SELECT 1\r\n", TStatementKind::Other},
        KindCase{"\xC3\x89SELECT 1\r\n", TStatementKind::Other}));

struct PositionCase {
  std::string text;
  int32_t position;
};

class LeadingSkipTest : public ::testing::TestWithParam<PositionCase> {};

// TextLength counts every byte, NUL bytes included.
TEST_P(LeadingSkipTest, StopsAtFirstSignificantByte) {
  TSqlTextScanner scanner;
  scanner.SetText(GetParam().text);
  EXPECT_EQ(scanner.Position(), GetParam().position);
  EXPECT_EQ(scanner.TextLength(), static_cast<int32_t>(GetParam().text.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingSkipTest,
    ::testing::Values(PositionCase{"", 1}, PositionCase{" ", 1}, PositionCase{"  x", 3},
                      PositionCase{"/* never closed", 17}, PositionCase{"  /*", 7},
                      PositionCase{"- x", 1}, PositionCase{"/x", 1}, PositionCase{"//x", 1},
                      PositionCase{"--a\r\n--b\n\tX", 11}, PositionCase{"/*a*//*b*/(X", 12},
                      PositionCase{"\0\0X"s, 3}));

// SetText must reset everything: the name list filled after the DDL text is emptied, and kind,
// position and marker permission come from the new text only.
TEST(SqlTextScannerTest, NewTextReplacesStateAndEmptiesNameList) {
  TSqlTextScanner scanner;
  scanner.SetText("CREATE TABLE T (A INTEGER)\r\n");
  scanner.NameList().Add("A");
  scanner.SetText("  select 1 from T\r\n");
  EXPECT_EQ(scanner.NameList().Count(), 0u);
  EXPECT_EQ(scanner.Position(), 3);
  EXPECT_EQ(scanner.StatementKind(), TStatementKind::Select);
  EXPECT_TRUE(scanner.MarkersAllowed());
}

// IsSelectAt is true only at 1. Each test is false at 0 and below, inside the keyword (2), on the
// trailing space (7), one past the end (8) and further out.
TEST(SqlTextScannerTest, KeywordTestsAreFalseOutsideTheText) {
  TSqlTextScanner scanner;
  scanner.SetText("SELECT ");
  for (int32_t p : {-1, 0, 2, 7, 8, 11}) {
    EXPECT_FALSE(scanner.IsSelectAt(p)) << p;
    EXPECT_FALSE(scanner.IsDataDefinitionAt(p)) << p;
    EXPECT_FALSE(scanner.IsExecuteBlockAt(p)) << p;
  }
  EXPECT_TRUE(scanner.IsSelectAt(1));
}

// A start below 1 is taken as 1, so the two blanks are passed and the position ends on X at 3.
TEST(SkipBlanksAndCommentsTest, PositionBelowOneCountsAsOne) {
  int32_t position = -5;
  SkipBlanksAndComments("  X", position);
  EXPECT_EQ(position, 3);
}

struct ClauseCase {
  std::string text;
  int32_t position;
  bool where;
  bool clause_end;
};

class ClauseTest : public ::testing::TestWithParam<ClauseCase> {};

TEST_P(ClauseTest, FindsWhereAndClauseEnds) {
  const ClauseCase& c = GetParam();
  EXPECT_EQ(IsWhereAt(c.text, c.position), c.where) << c.text << " @" << c.position;
  EXPECT_EQ(IsClauseEndAt(c.text, c.position), c.clause_end) << c.text << " @" << c.position;
}

// WHERE needs a non-identifier byte on both sides, a quote or '(' included, so it is false at
// position 1, after a letter, at the text's end or before another letter. Clause ends are GROUP
// BY, HAVING, ORDER BY, PLAN, START WITH, UNION and FOR UPDATE after a blank or ')'. The text's
// last position also counts, one past it does not (12 and 13 in 'A = 1 GROUPS').
INSTANTIATE_TEST_SUITE_P(
    Texts, ClauseTest,
    ::testing::Values(ClauseCase{"WHERE A = 1", 1, false, false},
                      ClauseCase{" where(A = 1)", 2, true, false},
                      ClauseCase{"x\"WHERE\"", 3, true, false},
                      ClauseCase{"xWHERE A", 2, false, false},
                      ClauseCase{" WHERE", 2, false, false},
                      ClauseCase{" WHEREX ", 2, false, false},
                      ClauseCase{"A = 1 GROUP BY B", 7, false, true},
                      ClauseCase{"A = 1 GROUPS", 7, false, false},
                      ClauseCase{"A = 1 GROUPS", 12, false, true},
                      ClauseCase{"A = 1 GROUPS", 13, false, false},
                      ClauseCase{"A\tfor update", 3, false, true},
                      ClauseCase{"A)having x", 3, false, true},
                      ClauseCase{"A order by", 3, false, true},
                      ClauseCase{"A plan (T)", 3, false, true},
                      ClauseCase{"A start with", 3, false, true},
                      ClauseCase{"A union all", 3, false, true},
                      ClauseCase{"A xunion all", 4, false, false},
                      ClauseCase{"A ROWS 1", 3, false, false},
                      ClauseCase{"A FOR", 3, false, false},
                      ClauseCase{"A FOR", 5, false, true}));

TEST(ClauseTest, NoAllocationAtAnyPosition) {
  const std::string text =
      "SELECT A FROM T WHERE A = :A GROUP BY A HAVING COUNT(*) > 1 ORDER BY A "
      "UNION SELECT B FROM U where(B=1) FOR UPDATE PLAN (U NATURAL)\r\n";
  const auto length = static_cast<int32_t>(text.size());
  int hits = 0;
  const long before = testsupport::AllocationCount();
  // Positions run from -2 to four past the end, so calls outside the text are covered too. The 9
  // hits are the two WHEREs, the six clause keywords, and the final '\n' as the last position.
  for (int32_t p = -2; p <= length + 4; ++p) hits += IsWhereAt(text, p) + IsClauseEndAt(text, p);
  // Neither test may allocate on the heap at any position.
  EXPECT_EQ(testsupport::AllocationCount(), before);
  EXPECT_EQ(hits, 2 + 7);
}

struct MacroCase {
  std::string token;
  std::string name;
  std::string default_text;
};

class SplitMacroTokenTest : public ::testing::TestWithParam<MacroCase> {};

TEST_P(SplitMacroTokenTest, SplitsNameAndDefault) {
  std::string default_text = "unchanged";
  std::string name;
  SplitMacroToken(GetParam().token, '!', default_text, name);
  EXPECT_EQ(name, GetParam().name);
  EXPECT_EQ(default_text, GetParam().default_text);
}

// The name always carries the '!' prefix, which is added only when it is missing. The default is
// everything after the first '%', kept even when empty, and is left untouched when the token has
// no '%'.
INSTANTIATE_TEST_SUITE_P(Tokens, SplitMacroTokenTest,
                         ::testing::Values(MacroCase{"!TBL%MYTABLE", "!TBL", "MYTABLE"},
                                           MacroCase{"TBL", "!TBL", "unchanged"},
                                           MacroCase{"!TBL", "!TBL", "unchanged"},
                                           MacroCase{"!A%x%y", "!A", "x%y"},
                                           MacroCase{"A%", "!A", ""},
                                           MacroCase{"%x", "!", "x"}));

}  // namespace
}  // namespace sqllayer
