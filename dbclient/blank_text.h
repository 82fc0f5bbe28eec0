#pragma once
// The blank test of parameter and file lines: a text is blank when it holds
// nothing but characters up to code 32 (so it is empty once trimmed).
#include <algorithm>
#include <string_view>

namespace dbclient {

inline bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace dbclient
