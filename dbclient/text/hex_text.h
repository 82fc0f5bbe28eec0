#pragma once
// Bytes as hexadecimal digits.
#include <string>
#include <string_view>

namespace dbclient {

// Every byte in its stored order as two upper-case hexadecimal digits,
// without separators: the bytes 01 AB give "01AB".
std::string HexText(std::string_view bytes);

}  // namespace dbclient
