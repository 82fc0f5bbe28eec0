#include "dbclient/text/blank_text.h"

#include <algorithm>

namespace dbclient {

namespace {

// Compares as unsigned, so bytes above 127 are not blank, while control characters and space are.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool IsBlankText(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

void TrimRightInPlace(std::string& text) {
  auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank);
  text.erase(last.base(), text.end());
}

void TrimInPlace(std::string& text) {
  TrimRightInPlace(text);
  // The right side is trimmed first, so an all-blank text is already empty here.
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsBlank));
}

}  // namespace dbclient
