#include "dbclient/text/replace_all.h"

namespace dbclient {

std::string ReplaceAll(std::string_view text, std::string_view old_pattern, std::string_view new_pattern) {
  std::size_t found = old_pattern.empty() ? std::string_view::npos : text.find(old_pattern);
  if (found == std::string_view::npos) return std::string(text);
  std::string result;
  // A replacement no longer than the pattern never outgrows the text; a
  // longer one grows the buffer geometrically, so each byte moves once on
  // average.
  result.reserve(text.size() + (new_pattern.size() > old_pattern.size() ? text.size() / 8 : 0));
  std::size_t done = 0;
  while (found != std::string_view::npos) {
    result.append(text, done, found - done);
    result.append(new_pattern);
    done = found + old_pattern.size();
    found = text.find(old_pattern, done);
  }
  result.append(text, done);
  return result;
}

}  // namespace dbclient
