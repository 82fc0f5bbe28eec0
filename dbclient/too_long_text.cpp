/*
 * Concatenates the message; TooLongText("Name", "", 40, 31) gives "Name is too long: 40 bytes, at
 * most 31." with no " for" clause.
 */
#include "dbclient/too_long_text.h"

namespace dbclient {

std::string TooLongText(const std::string& what, const std::string& where, std::size_t size, std::size_t limit) {
  return what + " is too long" + (where.empty() ? "" : " for " + where) + ": " + std::to_string(size) +
         " bytes, at most " + std::to_string(limit) + ".";
}

}  // namespace dbclient
