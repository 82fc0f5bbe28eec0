/*
 * Searches 8-bit text by turning the 1-based start into an offset, searching with
 * std::string_view, and mapping the result back: npos becomes 0, offset k becomes position k + 1.
 */
#include "dbclient/text/text_search.h"

#include "platform/ascii_case.h"

namespace dbclient {

namespace {

// Start 4 gives offset 3; start 0 or below gives offset 0.
std::size_t StartOffset(int start) { return start < 1 ? 0 : static_cast<std::size_t>(start) - 1; }

int Position(std::size_t offset) {
  return offset == std::string_view::npos ? 0 : static_cast<int>(offset) + 1;
}

}  // namespace

int CharPosFrom(std::string_view text, char c, int start) {
  std::size_t offset = StartOffset(start);
  // A start past the end returns 0 before any search.
  if (offset >= text.size()) return 0;
  return Position(text.find(c, offset));
}

int CharPos(char c, std::string_view text) { return CharPosFrom(text, c, 1); }

int PosIgnoringCase(std::string_view pattern, std::string_view text) {
  // Each window of the pattern's length is compared in turn; the condition i + size <= text size
  // keeps the last window inside the text, and a pattern longer than the text returns 0 at once.
  if (pattern.empty() || pattern.size() > text.size()) return 0;
  for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i)
    if (platform::EqualIgnoringCase(text.substr(i, pattern.size()), pattern)) return static_cast<int>(i) + 1;
  return 0;
}

int PosFrom(std::string_view pattern, std::string_view text, int start) {
  std::size_t offset = StartOffset(start);
  // An empty pattern would otherwise match at the start offset; here it gives 0.
  if (pattern.empty() || offset >= text.size()) return 0;
  return Position(text.find(pattern, offset));
}

}  // namespace dbclient
