/*
 * Cuts, repeats and upper-cases 8-bit text, turning 1-based positions into offsets; Substring is
 * SubstringInto with a fresh string.
 */
#include "dbclient/text/text_pieces.h"

#include "platform/ascii_case.h"

namespace dbclient {

std::string Substring(std::string_view text, int index, int count) {
  std::string piece;
  SubstringInto(text, piece, index, count);
  return piece;
}

void SubstringInto(std::string_view text, std::string& destination, int index, int count) {
  // Index 3 gives offset 2; an index of 0 or below gives offset 0.
  std::size_t offset = index < 1 ? 0 : static_cast<std::size_t>(index) - 1;
  if (count <= 0 || offset >= text.size()) {
    destination.clear();
    return;
  }
  // substr clips the count to what remains: "abcde" from index 4 for 5 characters gives "de".
  destination.assign(text.substr(offset, static_cast<std::size_t>(count)));
}

void RepeatChar(char c, int count, std::string& destination) {
  // A negative count is clamped to 0 before the conversion to size_t, which would otherwise turn
  // it into a huge length.
  destination.assign(count > 0 ? static_cast<std::size_t>(count) : 0, c);
}

std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = platform::AsciiUpper(c);
  return upper;
}

}  // namespace dbclient
