#pragma once
// The character classes and the keyword rule shared by the statement
// classification and the clause tests. Positions are 1-based; every test is a
// fixed sequence of byte comparisons after an up-front length check and never
// copies the text.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace sqllayer::keyword_rule {

// A set of character codes below 64; codes of 64 and above belong to no set.
class CharClass {
 public:
  constexpr CharClass(std::initializer_list<unsigned char> members) {
    for (unsigned char c : members) bits_ |= uint64_t{1} << c;
  }
  constexpr bool Has(char c) const {
    const auto code = static_cast<unsigned char>(c);
    return code < 64 && ((bits_ >> code) & 1u) != 0;
  }

 private:
  uint64_t bits_ = 0;
};

// Skipped before a statement: NUL, TAB, LF, CR, blank, "(", ";".
inline constexpr CharClass kSkipChars{0, 9, 10, 13, ' ', '(', ';'};
// May stand right before a keyword: TAB, LF, CR, blank, '"', ")".
inline constexpr CharClass kKeywordBefore{9, 10, 13, ' ', '"', ')'};
// Must follow a keyword: NUL, TAB, LF, CR, blank, '"', "(", "-", "/", ";".
inline constexpr CharClass kKeywordAfter{0, 9, 10, 13, ' ', '"', '(', '-', '/', ';'};

// The character at 1-based position p (the caller has checked the bounds).
inline char At(std::string_view text, int32_t p) { return text[static_cast<std::size_t>(p - 1)]; }

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when p is the first position or the character before it may precede a
// keyword.
inline bool BeforeHolds(std::string_view text, int32_t p) {
  return p == 1 || (p > 1 && kKeywordBefore.Has(At(text, p - 1)));
}

// The keyword rule without the "before" condition: the upper-case `keyword`
// stands at p in either case, followed within the text by a character of
// kKeywordAfter.
inline bool MatchesAt(std::string_view text, int32_t p, std::string_view keyword) {
  const auto length = static_cast<int64_t>(text.size());
  const auto n = static_cast<int64_t>(keyword.size());
  if (p < 1 || length - p < n) return false;
  for (int64_t i = 0; i < n; ++i) {
    if (AsciiUpper(At(text, p + static_cast<int32_t>(i))) != keyword[static_cast<std::size_t>(i)]) {
      return false;
    }
  }
  return kKeywordAfter.Has(At(text, p + static_cast<int32_t>(n)));
}

// The keyword rule with the "before" condition (tested after the length
// check, so that nothing past the text is read).
inline bool KeywordAt(std::string_view text, int32_t p, std::string_view keyword) {
  return MatchesAt(text, p, keyword) && BeforeHolds(text, p);
}

}  // namespace sqllayer::keyword_rule
