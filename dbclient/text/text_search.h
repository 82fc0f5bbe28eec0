#pragma once
// Finding characters and patterns in 8-bit text. Positions are 1-based; 0
// means not found; a start below 1 counts as 1.
#include <string_view>

namespace dbclient {

// The first `c` at or after `start`; 0 when absent or `start` is past the end.
int CharPosFrom(std::string_view text, char c, int start);
int CharPos(char c, std::string_view text);
// The first occurrence of `pattern`, ASCII letters compared without regard to
// case; 0 when absent or the pattern is empty.
int PosIgnoringCase(std::string_view pattern, std::string_view text);
// The first occurrence of `pattern` (with case) beginning at or after
// `start`; 0 when absent or either text is empty.
int PosFrom(std::string_view pattern, std::string_view text, int start);

}  // namespace dbclient
