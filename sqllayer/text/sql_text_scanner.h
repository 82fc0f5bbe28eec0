#pragma once
// The SQL text scanner of a query: it keeps the query's whole text, steps over
// leading blanks and comments, and classifies the statement by its leading
// keywords. The kind decides whether parameter markers are recognised: a
// data-definition statement has none.
//
// Positions are 1-based byte indexes. A keyword matches at p when p is 1 or
// the byte before it is TAB, LF, CR, blank, '"' or ")" (not for the second
// words BLOCK, PROCEDURE and GENERATOR), its letters follow in either ASCII
// case, and a further byte of the text, one of NUL, TAB, LF, CR, blank, '"',
// "(", "-", "/", ";", follows it. Every test is false past the end of the text.
// The scanner raises nothing and allocates nothing beyond the text it keeps.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/string_list.h"
#include "sqllayer/text/statement_kind.h"

namespace sqllayer {

// Advances `position` over blanks, NUL, "(", ";", "--" line comments (up to,
// not over, their line break) and "/*...*/" comments. Nothing is skipped when
// at most one byte remains. An unterminated block comment leaves the position
// at length + 2 (length + 3 when the text ends with the "/*" itself). A
// position below 1 counts as 1.
void SkipBlanksAndComments(std::string_view text, int32_t& position);

class TSqlTextScanner {
 public:
  // Takes a new text: empties NameList, steps over leading blanks and comments
  // and classifies the statement.
  void SetText(std::string text);

  const std::string& Text() const { return text_; }
  int32_t TextLength() const { return text_length_; }
  // The first significant position; may lie up to three bytes past the end.
  int32_t Position() const { return position_; }
  TStatementKind StatementKind() const { return statement_kind_; }
  bool MarkersAllowed() const { return markers_allowed_; }
  runtime::TStringList& NameList() { return name_list_; }

  // The kind of the text at Position; also sets MarkersAllowed.
  TStatementKind ClassifyStatement();

  // Keyword tests at a position of Text.
  bool IsSelectAt(int32_t p) const;  // SELECT or MERGE
  bool IsUpdateAt(int32_t p) const;
  bool IsDeleteAt(int32_t p) const;
  bool IsInsertAt(int32_t p) const;
  bool IsExecuteAt(int32_t p) const;
  // EXECUTE, then blanks and comments, then BLOCK / PROCEDURE.
  bool IsExecuteBlockAt(int32_t p) const;
  bool IsExecuteProcedureAt(int32_t p) const;
  // ALTER, CREATE, COMMENT, DROP, DECLARE, RECREATE, or SET and GENERATOR
  // separated only by TAB, LF, CR, blank, '"' or ")".
  bool IsDataDefinitionAt(int32_t p) const;

 private:
  bool IsExecuteFollowedBy(int32_t p, std::string_view second_word) const;

  std::string text_;
  int32_t text_length_ = 0;
  int32_t position_ = 1;
  TStatementKind statement_kind_ = TStatementKind::Other;
  bool markers_allowed_ = true;
  runtime::TStringList name_list_;
};

}  // namespace sqllayer
