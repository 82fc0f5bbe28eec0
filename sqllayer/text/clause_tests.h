#pragma once
// Tests that the parameter scan runs at every position of a query's text.
// Positions are 1-based; the tests only compare bytes (no copy, no
// allocation) and are false past the end of the text.
#include <cstdint>
#include <string_view>

namespace sqllayer {

// A WHERE keyword begins at p, by the keyword rule with the "before"
// condition; false at position 1 and below.
bool IsWhereAt(std::string_view text, int32_t p);

// The clause after a WHERE ends at p: p is the last byte of the text, or one
// of FOR, GROUP, HAVING, ORDER, PLAN, START, UNION begins there by the keyword
// rule with the "before" condition.
bool IsClauseEndAt(std::string_view text, int32_t p);

}  // namespace sqllayer
