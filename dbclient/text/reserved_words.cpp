/*
 * Holds the words of three fixed lists in one sorted TStringList, built on first use, with an
 * index mapping each pair of first two letters to the positions of the words that begin with it.
 * IsReservedPair looks up a pair's range and binary-searches only that range from the third
 * character on. FindInRange searches any given range of the whole list.
 */
#include "dbclient/text/reserved_words.h"

#include <algorithm>
#include <span>
#include <vector>


namespace dbclient {

namespace {

constexpr const char* kFunctionNames[] = {"AVG", "CAST", "COUNT", "GEN_ID", "MAX",
                                          "MIN", "SUM",  "UPPER", "IIF",    "SUBSTRING"};

constexpr const char* kKeywords[] = {
    "ACTIVE", "ADD", "AFTER", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "ASCENDING", "AT", "AUTO",
    "AUTODDL", "BASED", "BASENAME", "BASE_NAME", "BEFORE", "BEGIN", "BETWEEN", "BLOBEDIT", "BUFFER",
    "BY", "CASE", "CACHE", "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK", "CHECK_POINT_LEN",
    "CHECK_POINT_LENGTH", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "COMMITED", "COMPILETIME",
    "COMPUTED", "CROSS", "CLOSE", "CONDITIONAL", "CONNECT", "CONSTRAINT", "CONTAINING", "CONTINUE",
    "CREATE", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURSOR", "DATABASE",
    "DAY", "DB_KEY", "DEBUG", "DEC", "DECLARE", "DEFAULT", "DELETE", "DESC", "DESCENDING", "DESCRIBE",
    "DESCRIPTOR", "DISCONNECT", "DISTINCT", "DO", "DOMAIN", "DROP", "ECHO", "EDIT", "ELSE", "END",
    "ENTRY_POINT", "ESCAPE", "EVENT", "EXCEPTION", "EXECUTE", "EXISTS", "EXIT", "EXTERN", "EXTERNAL",
    "EXTRACT", "FALSE", "FETCH", "FILE", "FILTER", "FOR", "FOREIGN", "FOUND", "FROM", "FULL",
    "FUNCTION", "GDSCODE", "GENERATOR", "GLOBAL", "GOTO", "GRANT", "GROUP", "GROUP_COMMIT_WAIT",
    "GROUP_COMMIT_WAIT_TIME", "HAVING", "HELP", "HOUR", "IF", "IMMEDIATE", "IN", "INACTIVE", "INDEX",
    "INDICATOR", "INIT", "INNER", "INPUT", "INPUT_TYPE", "INSERT", "INT", "INTO", "IS", "ISOLATION",
    "ISQL", "JOIN", "KEY", "LC_MESSAGES", "LC_TYPE", "LEFT", "LENGTH", "LEV", "LEVEL", "LIKE",
    "LOGFILE", "LOG_BUFFER_SIZE", "LOG_BUF_SIZE", "LONG", "MANUAL", "MAXIMUM", "MAXIMUM_SEGMENT",
    "MAX_SEGMENT", "MERGE", "MESSAGE", "MINIMUM", "MINUTE", "MODULE_NAME", "MONTH", "NAMES",
    "NATIONAL", "NATURAL", "NCHAR", "NO", "NOAUTO", "NOT", "NULL", "NUM_LOG_BUFFS", "NUM_LOG_BUFFERS",
    "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER", "OUTPUT",
    "OUTPUT_TYPE", "OVERFLOW", "PAGE", "PAGELENGTH", "PAGES", "PAGE_SIZE", "PARAMETER", "PASSWORD",
    "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PREPARE", "PROCEDURE", "PROTECTED", "PRIMARY",
    "PRIVILEGES", "PUBLIC", "QUIT", "RAW_PARTITIONS", "READ", "REAL", "RECORD_VERSION", "REFERENCES",
    "RELEASE", "RESERV", "RESERVING", "RETAIN", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE",
    "RIGHT", "ROLLBACK", "ROWS", "RUNTIME", "SAVEPOINT", "SCHEMA", "SECOND", "SEGMENT", "SELECT",
    "SEQUENCE", "SET", "SHADOW", "SHARED", "SHELL", "SHOW", "SINGULAR", "SIZE", "SNAPSHOT", "SOME",
    "SORT", "SQL", "SQLCODE", "SQLERROR", "SQLWARNING", "STABILITY", "STARTING", "STARTS",
    "STATEMENT", "STATIC", "STATISTICS", "SUB_TYPE", "SUSPEND", "TABLE", "TERMINATOR", "THEN", "TO",
    "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIGGER", "TRIM", "TRUE", "TYPE", "UNCOMMITTED",
    "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "USER", "USING", "VALUE", "VALUES", "VARIABLE", "VARYING",
    "VERSION", "VIEW", "WAIT", "WEEKDAY", "WHEN", "WHENEVER", "WHERE", "WHILE", "WITH", "WORK",
    "WRITE", "YEAR", "YEARDAY", "FIRST", "SKIP", "RECREATE", "CURRENT_USER", "CURRENT_ROLE",
    "PLANONLY", "LIMIT", "SECONDS", "ROWS", "PERCENT", "TIES", "NEW", "OLD", "CURRENT_CONNECTION",
    "CURRENT_TRANSACTION", "INSERTING", "UPDATING", "DELETING", "ROW_COUNT", "FREE_IT"};

constexpr const char* kTypeNames[] = {"BLOB",     "CHAR",    "CHARACTER", "DATE",    "DECIMAL", "DOUBLE",
                                      "FLOAT",    "INTEGER", "NUMERIC",   "SMALLINT", "TIME",    "TIMESTAMP",
                                      "VARCHAR",  "INT64",   "BIGINT",    "BOOLEAN", "CSTRING"};

// The counts fix the list sizes, so adding or removing a word does not compile until the matching
// count here is changed.
static_assert(std::size(kFunctionNames) == 10 && std::size(kKeywords) == 279 && std::size(kTypeNames) == 17);

// The list, views of its words for the searches, and the pair index; built
// once, on first use.
struct TReservedTable {
  runtime::TStringList words;
  std::vector<std::string_view> views;
  // One range of list positions per two-letter pair, stored at (first - 'A') * 26 + (second -
  // 'A').
  std::array<TReservedRange, 26 * 26> index{};
};

TReservedTable BuildTable() {
  TReservedTable table;
  for (const auto& group : {std::span<const char* const>(kFunctionNames), std::span<const char* const>(kKeywords),
                            std::span<const char* const>(kTypeNames)})
    for (const char* word : group) table.words.Add(word);
  // With duplicates accepted, ROWS, which appears twice in kKeywords, keeps both entries. The
  // searches only ask whether some entry matches, so the repeat changes no answer.
  table.words.SetDuplicates(runtime::TDuplicates::dupAccept);
  // Search relies on this order agreeing with the byte order of upper-case text that
  // CompareWithWord uses.
  table.words.SetSorted(true);
  for (std::size_t i = 0; i < table.words.Count(); ++i) {
    std::string_view word = table.words[i];
    table.views.push_back(word);
    // Every word starts with two capital letters, so the slot lies in 0..675; SELECT goes to 18 *
    // 26 + 4 = 472.
    TReservedRange& range = table.index[static_cast<std::size_t>((word[0] - 'A') * 26 + (word[1] - 'A'))];
    // Sorting keeps the words of one pair together. A range whose Last is below its First counts
    // as not yet started, so the first such word sets First and each one moves Last.
    if (range.Last < range.First) range.First = static_cast<int16_t>(i);
    range.Last = static_cast<int16_t>(i);
  }
  return table;
}

const TReservedTable& Table() {
  // A function-local static, so the table is built on the first call and every later call, from
  // any thread, gets the same one.
  static const TReservedTable table = BuildTable();
  return table;
}

// The case-free comparison of a reserved word with an identifier from
// offset `skip` on (the characters before it are known to be equal); the
// words hold no lower-case letters, so only the identifier needs folding.
constexpr std::array<unsigned char, 256> BuildUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return table;
}

// Maps a to z onto A to Z and leaves every other byte, those above 127 included, unchanged.
constexpr std::array<unsigned char, 256> kUpper = BuildUpperTable();

int CompareWithWord(std::string_view word, std::string_view identifier, std::size_t skip) {
  // Only the shared length is compared byte by byte. When that part is equal, the shorter text
  // sorts first, so the word SELECT compares below the identifier "selects".
  std::size_t common = std::min(word.size(), identifier.size());
  for (std::size_t i = skip; i < common; ++i) {
    auto w = static_cast<unsigned char>(word[i]);
    auto c = kUpper[static_cast<unsigned char>(identifier[i])];
    if (w != c) return w < c ? -1 : 1;
  }
  return word.size() == identifier.size() ? 0 : (word.size() < identifier.size() ? -1 : 1);
}

bool Search(const TReservedTable& table, std::string_view identifier, int lower, int upper, std::size_t skip,
            int& position) {
  // The given bounds are clamped to the list, so a range reaching past it cannot index outside
  // views.
  int low = std::max(lower, 0);
  int high = std::min(upper, static_cast<int>(table.views.size()) - 1);
  bool found = false;
  // Finds the first position whose word is not below the identifier, and any equal comparison on
  // the way marks it found. An empty range (upper below lower) runs no step and gives false.
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = CompareWithWord(table.views[static_cast<std::size_t>(middle)], identifier, skip);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (order == 0) found = true;
    }
  }
  position = low;
  return found;
}

}  // namespace

const runtime::TStringList& ReservedWords() { return Table().words; }

const std::array<TReservedRange, 26 * 26>& ReservedWordIndex() { return Table().index; }

bool FindInRange(std::string_view identifier, int lower, int upper, int& position) {
  // Skip 0 compares the whole identifier, in either case, since it is folded byte by byte.
  return Search(Table(), identifier, lower, upper, 0, position);
}

bool IsReservedPair(char first, char second, std::string_view identifier) {
  const TReservedTable& table = Table();
  const TReservedRange& range = table.index[static_cast<std::size_t>((first - 'A') * 26 + (second - 'A'))];
  int position = 0;
  // first and second must be capital letters, as NeedsQuoting ensures. The skip is 2 because every
  // word in the range already shares those two letters with the identifier.
  return Search(table, identifier, range.First, range.Last, 2, position);
}

}  // namespace dbclient
