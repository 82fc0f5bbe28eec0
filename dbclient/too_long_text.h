#pragma once
// The message for a value that a parameter block or a call cannot carry
// because its length does not fit the count that travels with it:
// "<what> is too long[ for <where>]: <size> bytes, at most <limit>."
#include <cstddef>
#include <string>

namespace dbclient {

std::string TooLongText(const std::string& what, const std::string& where, std::size_t size, std::size_t limit);

}  // namespace dbclient
