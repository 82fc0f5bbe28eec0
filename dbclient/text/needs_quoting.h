#pragma once
// Whether an identifier must be written in double quotes: when it holds a
// character other than letters and digits (and, after the first, "#", "$",
// "%" and "_"), when it begins with a digit, or when it is a reserved word.
// Empty identifiers and those that begin with a double quote (taken as
// quoted already) need none.
#include <string_view>

namespace dbclient {

bool NeedsQuoting(std::string_view identifier);

}  // namespace dbclient
