#pragma once
// Comparing texts without regard to case: only the ASCII letters A-Z and a-z
// are folded; every other byte must be equal.
#include <algorithm>
#include <string_view>

namespace platform {

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace platform
