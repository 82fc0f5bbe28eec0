#pragma once
// Character-set names as a connection gives them (lc_ctype), compared the way
// the server resolves them: ASCII case is ignored and the server's aliases
// name the same set (UTF-8 is UTF8; UTF_FSS and SQL_TEXT are UNICODE_FSS).
#include <string>
#include <string_view>

namespace sqllayer {

// The server's own name: ASCII upper case, aliases resolved.
std::string CanonicalCharSetName(std::string_view name);

// Text passes unconverted: UNICODE_FSS, NONE, UTF8, or no name at all.
bool IsPassThroughCharSetName(std::string_view name);
// Text is UTF-8: UNICODE_FSS or UTF8.
bool IsUtf8CharSetName(std::string_view name);

// The same tests for the character-set id the server reports for a
// connection (0 NONE, 3 UNICODE_FSS, 4 UTF8).
bool IsPassThroughCharSetId(int id);
bool IsUtf8CharSetId(int id);

}  // namespace sqllayer
