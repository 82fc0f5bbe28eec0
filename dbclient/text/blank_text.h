#pragma once
// Blanks: characters of code 32 or less.
#include <string>
#include <string_view>

namespace dbclient {

// True when the text is empty or holds only blanks.
bool IsBlankText(std::string_view text);
// Removes leading and trailing blanks; an all-blank text becomes empty.
void TrimInPlace(std::string& text);
// Removes trailing blanks.
void TrimRightInPlace(std::string& text);

}  // namespace dbclient
