/*
 * Reads a password line; getline drops the line feed and a trailing carriage return is removed
 * too.
 */
#include "app/cli/password_input.h"

#include <stdexcept>

namespace app {

std::string ReadPasswordLine(std::istream& input) {
  std::string line;
  if (!std::getline(input, line)) throw std::runtime_error("No mail password was given on standard input.");
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

}  // namespace app
