#include "dbclient/text/reserved_words.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/ascii_case.h"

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

static_assert(std::size(kFunctionNames) == 10 && std::size(kKeywords) == 279 && std::size(kTypeNames) == 17);

runtime::TStringList BuildReservedWords() {
  runtime::TStringList words;
  for (const auto& group : {std::span<const char* const>(kFunctionNames), std::span<const char* const>(kKeywords),
                            std::span<const char* const>(kTypeNames)})
    for (const char* word : group) words.Add(word);
  words.SetDuplicates(runtime::TDuplicates::dupAccept);
  words.SetSorted(true);
  return words;
}

int PairSlot(std::string_view word) { return (word[0] - 'A') * 26 + (word[1] - 'A'); }

std::array<TReservedRange, 26 * 26> BuildIndex(const runtime::TStringList& words) {
  std::array<TReservedRange, 26 * 26> index{};
  for (std::size_t i = 0; i < words.Count(); ++i) {
    TReservedRange& range = index[static_cast<std::size_t>(PairSlot(words[i]))];
    if (range.Last < range.First) range.First = static_cast<int16_t>(i);
    range.Last = static_cast<int16_t>(i);
  }
  return index;
}

}  // namespace

const runtime::TStringList& ReservedWords() {
  static const runtime::TStringList words = BuildReservedWords();
  return words;
}

const std::array<TReservedRange, 26 * 26>& ReservedWordIndex() {
  static const std::array<TReservedRange, 26 * 26> index = BuildIndex(ReservedWords());
  return index;
}

bool FindInRange(std::string_view identifier, int lower, int upper, int& position) {
  const std::vector<std::string>& words = ReservedWords().Lines();
  int low = std::max(lower, 0);
  int high = std::min(upper, static_cast<int>(words.size()) - 1);
  bool found = false;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = platform::CompareIgnoringCase(words[static_cast<std::size_t>(middle)], identifier);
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

}  // namespace dbclient
