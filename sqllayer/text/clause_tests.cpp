/*
 * Keyword tests used by the parameter scan: IsWhereAt finds a WHERE and IsClauseEndAt finds the
 * end of the clause after it, both through the shared keyword rule.
 */
#include "sqllayer/text/clause_tests.h"

#include "sqllayer/text/keyword_rule.h"

namespace sqllayer {

using keyword_rule::At;
using keyword_rule::KeywordAt;

bool IsWhereAt(std::string_view text, int32_t p) {
  const auto length = static_cast<int64_t>(text.size());
  // The length test needs room for WHERE and one byte after it; with a length of 10, p may be at
  // most 5.
  if (p <= 1 || length - p < 5) return false;
  return KeywordAt(text, p, "WHERE");
}

bool IsClauseEndAt(std::string_view text, int32_t p) {
  const auto length = static_cast<int64_t>(text.size());
  if (p == length) return true;
  if (p > length || p <= 1 || !keyword_rule::kKeywordBefore.Has(At(text, p - 1)) || length - p < 2) {
    return false;
  }
  // Dispatching on the first letter limits each position to at most one keyword comparison.
  switch (keyword_rule::AsciiUpper(At(text, p))) {
    case 'F':
      return KeywordAt(text, p, "FOR");
    case 'G':
      return KeywordAt(text, p, "GROUP");
    case 'H':
      return KeywordAt(text, p, "HAVING");
    case 'O':
      return KeywordAt(text, p, "ORDER");
    case 'P':
      return KeywordAt(text, p, "PLAN");
    case 'S':
      return KeywordAt(text, p, "START");
    case 'U':
      return KeywordAt(text, p, "UNION");
    default:
      return false;
  }
}

}  // namespace sqllayer
