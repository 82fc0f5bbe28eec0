/*
 * Skips the leading blanks and comments of a query and classifies its statement by its first
 * keyword. SetText is the entry point: it stores the text and its length, resets the position to
 * 1, skips to the first significant byte and runs ClassifyStatement, whose keyword tests all read
 * text_ and text_length_. SkipBlanksAndComments is also reused to step from EXECUTE to its second
 * word.
 */
#include "sqllayer/text/sql_text_scanner.h"

#include <utility>

#include "sqllayer/text/keyword_rule.h"

namespace sqllayer {

using keyword_rule::At;
using keyword_rule::KeywordAt;
using keyword_rule::MatchesAt;

namespace {

bool PairAt(std::string_view text, int32_t p, char first, char second) {
  return At(text, p) == first && At(text, p + 1) == second;
}

}  // namespace

void SkipBlanksAndComments(std::string_view text, int32_t& position) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t p = position < 1 ? 1 : position;
  // The loop runs only while at least two bytes remain, so PairAt never reads past the end.
  while (p < length) {
    if (!keyword_rule::kSkipChars.Has(At(text, p)) && !PairAt(text, p, '-', '-') &&
        !PairAt(text, p, '/', '*')) {
      break;
    }
    while (p <= length && keyword_rule::kSkipChars.Has(At(text, p))) ++p;
    if (p < length && PairAt(text, p, '-', '-')) {
      while (p <= length && At(text, p) != '\n' && At(text, p) != '\r') ++p;
    }
    if (p < length && PairAt(text, p, '/', '*')) {
      p += 2;
      while (p < length && !PairAt(text, p, '*', '/')) ++p;
      p += 2;
    }
  }
  position = p;
}

void TSqlTextScanner::SetText(std::string text) {
  text_ = std::move(text);
  name_list_.Clear();
  // Set before classifying, because IsDataDefinitionAt bounds its reads by text_length_.
  text_length_ = static_cast<int32_t>(text_.size());
  position_ = 1;
  SkipBlanksAndComments(text_, position_);
  statement_kind_ = ClassifyStatement();
}

TStatementKind TSqlTextScanner::ClassifyStatement() {
  // The tests run in order and the first match wins; data definition is tested last.
  TStatementKind kind = TStatementKind::Other;
  if (IsSelectAt(position_)) {
    kind = TStatementKind::Select;
  } else if (IsUpdateAt(position_)) {
    kind = TStatementKind::Update;
  } else if (IsDeleteAt(position_)) {
    kind = TStatementKind::Delete;
  } else if (IsInsertAt(position_)) {
    kind = TStatementKind::Insert;
  } else if (IsExecuteProcedureAt(position_)) {
    kind = TStatementKind::ExecuteProcedure;
  } else if (IsExecuteBlockAt(position_)) {
    kind = TStatementKind::ExecuteBlock;
  } else if (IsDataDefinitionAt(position_)) {
    kind = TStatementKind::DataDefinition;
  }
  markers_allowed_ = kind != TStatementKind::DataDefinition;
  return kind;
}

bool TSqlTextScanner::IsSelectAt(int32_t p) const {
  return KeywordAt(text_, p, "SELECT") || KeywordAt(text_, p, "MERGE");
}

bool TSqlTextScanner::IsUpdateAt(int32_t p) const { return KeywordAt(text_, p, "UPDATE"); }

bool TSqlTextScanner::IsDeleteAt(int32_t p) const { return KeywordAt(text_, p, "DELETE"); }

bool TSqlTextScanner::IsInsertAt(int32_t p) const { return KeywordAt(text_, p, "INSERT"); }

bool TSqlTextScanner::IsExecuteAt(int32_t p) const { return KeywordAt(text_, p, "EXECUTE"); }

bool TSqlTextScanner::IsExecuteFollowedBy(int32_t p, std::string_view second_word) const {
  if (!IsExecuteAt(p)) return false;
  int32_t q = p + 7;
  SkipBlanksAndComments(text_, q);
  return MatchesAt(text_, q, second_word);
}

bool TSqlTextScanner::IsExecuteBlockAt(int32_t p) const { return IsExecuteFollowedBy(p, "BLOCK"); }

bool TSqlTextScanner::IsExecuteProcedureAt(int32_t p) const {
  return IsExecuteFollowedBy(p, "PROCEDURE");
}

bool TSqlTextScanner::IsDataDefinitionAt(int32_t p) const {
  // The bounds are checked first because the switch reads the byte at p directly.
  if (text_length_ == 0 || p < 1 || p > text_length_ || !keyword_rule::BeforeHolds(text_, p)) {
    return false;
  }
  switch (keyword_rule::AsciiUpper(At(text_, p))) {
    case 'A':
      return MatchesAt(text_, p, "ALTER");
    case 'C':
      return MatchesAt(text_, p, "CREATE") || MatchesAt(text_, p, "COMMENT");
    case 'D':
      return MatchesAt(text_, p, "DROP") || MatchesAt(text_, p, "DECLARE");
    case 'R':
      return MatchesAt(text_, p, "RECREATE");
    case 'S': {
      if (!MatchesAt(text_, p, "SET")) return false;
      // p + 4 steps over SET and the byte after it, which MatchesAt required to be in
      // kKeywordAfter; for "SET GENERATOR" at p = 1, i starts at the G at 5.
      int32_t i = p + 4;
      while (i <= text_length_ && keyword_rule::kKeywordBefore.Has(At(text_, i))) ++i;
      return MatchesAt(text_, i, "GENERATOR");
    }
    default:
      return false;
  }
}

}  // namespace sqllayer
