#pragma once
// One part of a swap file's path (a table name, a column name, a row's key
// text) made safe for the file system: the bytes A-Z a-z 0-9 _ - $ # stay,
// every other byte (also "/", "." and "%") becomes "%" and two uppercase
// hexadecimal digits, so a part can never leave its folder.
#include <string>
#include <string_view>

namespace sqllayer {

std::string SwapPathPart(std::string_view text);

}  // namespace sqllayer
