/*
 * Turns text of space-separated hexadecimal pairs into raw bytes, so tests can spell the expected
 * blocks.
 */
#include "tests/dbclient/service_fixture.h"

#include <sstream>

namespace testsupport {

std::string Hex(const std::string& pairs) {
  std::istringstream in(pairs);
  std::string bytes;
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

}  // namespace testsupport
