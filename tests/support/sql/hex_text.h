#pragma once
// Bytes as upper-case hexadecimal pairs separated by blanks ("C3 A9"), the
// form in which the layer's tests compare what the server stored.
#include <string>

namespace sqltest {

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

}  // namespace sqltest
