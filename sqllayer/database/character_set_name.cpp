/*
 * Normalises character-set names, and tests names and numeric ids for the UTF-8 sets or the wider
 * pass-through group, which also covers NONE and, for names, empty.
 */
#include "sqllayer/database/character_set_name.h"

namespace sqllayer {

namespace {

// The ids that match the name tests: NONE, UNICODE_FSS and UTF8.
constexpr int kNone = 0;
constexpr int kUnicodeFss = 3;
constexpr int kUtf8 = 4;

}  // namespace

// Uppercases ASCII letters only, then maps aliases: "utf-8" gives "UTF8" and "sql_text" gives
// "UNICODE_FSS"; any other name comes back just uppercased.
std::string CanonicalCharSetName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "UTF-8") return "UTF8";
  if (upper == "UTF_FSS" || upper == "SQL_TEXT") return "UNICODE_FSS";
  return upper;
}

bool IsPassThroughCharSetName(std::string_view name) {
  const std::string canonical = CanonicalCharSetName(name);
  // An empty name counts as pass-through.
  return canonical.empty() || canonical == "NONE" || IsUtf8CharSetName(canonical);
}

bool IsUtf8CharSetName(std::string_view name) {
  const std::string canonical = CanonicalCharSetName(name);
  return canonical == "UNICODE_FSS" || canonical == "UTF8";
}

bool IsPassThroughCharSetId(int id) { return id == kNone || IsUtf8CharSetId(id); }

bool IsUtf8CharSetId(int id) { return id == kUnicodeFss || id == kUtf8; }

}  // namespace sqllayer
