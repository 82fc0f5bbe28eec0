#pragma once
// Pieces of 8-bit text. Positions are 1-based; an index below 1 counts as 1.
#include <string>
#include <string_view>

namespace dbclient {

// Up to `count` characters from `index`, fewer when the text ends first;
// empty when `count` is 0 or less or `index` is past the end.
std::string Substring(std::string_view text, int index, int count);
// The same into `destination`, which becomes empty when nothing remains.
void SubstringInto(std::string_view text, std::string& destination, int index, int count);
// `count` copies of `c`; empty for a count of 0 or less.
void RepeatChar(char c, int count, std::string& destination);
// "a" to "z" become "A" to "Z"; every other byte stays.
std::string AsciiUpperCase(std::string_view text);

}  // namespace dbclient
