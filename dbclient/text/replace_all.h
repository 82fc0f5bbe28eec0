#pragma once
// Every occurrence of a pattern replaced, left to right, without overlaps;
// the inserted text is never searched again. An empty pattern, or one that
// does not occur, leaves the text as it is; an empty replacement deletes.
#include <string>
#include <string_view>

namespace dbclient {

std::string ReplaceAll(std::string_view text, std::string_view old_pattern, std::string_view new_pattern);

}  // namespace dbclient
