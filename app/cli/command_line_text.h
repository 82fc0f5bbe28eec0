#pragma once
// Raw command-line text. Linux hands a program its arguments already split,
// so the raw text is built from them: each argument as typed at a Windows
// prompt (in double quotes when it is empty or holds blanks, control
// characters or quotes), the arguments separated by one blank.
//
// A token of raw text runs from the scan's start (leading blanks are not
// skipped) while the character is not a terminating zero and either a double
// quote is open or the character's code is above 32. A double quote toggles
// the open state and is not part of the token; every other character is.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Raw command-line text of Arguments. Inside quotes a double quote is written
// as \" and backslashes before one are doubled, as the Windows convention
// splits them back; the token scan below does not interpret these escapes.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Scans one token from the start of Source. Appends its characters to *Dest
// when Dest is given, sets Count to their number, and returns the position
// at which the scan stopped.
size_t ScanCmdToken(std::string_view source, std::string* dest, size_t& count);

// First receives the first token of Text (quotes removed); returns the
// position of the rest of Text after the characters with codes 1 to 32 that
// follow the token.
size_t SplitFirstToken(std::string_view text, std::string& first);

}  // namespace app
