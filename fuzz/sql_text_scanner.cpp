// The SQL text scanner on arbitrary text: classification, every keyword and
// clause test at every position (and just outside the text), the skipping of
// blanks and comments from every position, and the splitting of a macro
// reference.
//
// Input: one byte, the macro prefix; then the SQL text (its first 1024 bytes:
// the skipping runs from every position, so longer texts only slow the run).
// The tests read
// nothing outside the text (the replay runs with the address checker), are
// false past its end, hold only where their keyword's first letter stands,
// and the classification agrees with the keyword tests at Position.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "sqllayer/text/clause_tests.h"
#include "sqllayer/text/macro_token.h"
#include "sqllayer/text/sql_text_scanner.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const char prefix = static_cast<char>(input.Byte());
  const std::string text(input.Take(1024));

  sqllayer::TSqlTextScanner scanner;
  scanner.SetText(text);
  const int32_t length = scanner.TextLength();
  FUZZ_CHECK(length == static_cast<int32_t>(text.size()));
  FUZZ_CHECK(scanner.Position() >= 1 && scanner.Position() <= length + 3);
  FUZZ_CHECK(scanner.MarkersAllowed() == (scanner.StatementKind() != sqllayer::TStatementKind::DataDefinition));
  FUZZ_CHECK(scanner.ClassifyStatement() == scanner.StatementKind());
  const int32_t at = scanner.Position();
  using Kind = sqllayer::TStatementKind;
  switch (scanner.StatementKind()) {
    case Kind::Select: FUZZ_CHECK(scanner.IsSelectAt(at)); break;
    case Kind::Update: FUZZ_CHECK(scanner.IsUpdateAt(at)); break;
    case Kind::Insert: FUZZ_CHECK(scanner.IsInsertAt(at)); break;
    case Kind::Delete: FUZZ_CHECK(scanner.IsDeleteAt(at)); break;
    case Kind::ExecuteProcedure: FUZZ_CHECK(scanner.IsExecuteProcedureAt(at)); break;
    case Kind::ExecuteBlock: FUZZ_CHECK(scanner.IsExecuteBlockAt(at)); break;
    case Kind::DataDefinition: FUZZ_CHECK(scanner.IsDataDefinitionAt(at)); break;
    case Kind::Other:
      FUZZ_CHECK(!scanner.IsSelectAt(at) && !scanner.IsUpdateAt(at) && !scanner.IsDataDefinitionAt(at));
      break;
  }

  for (int32_t p = -2; p <= length + 4; ++p) {
    const bool inside = p >= 1 && p <= length;
    const char letter = inside ? Upper(text[static_cast<size_t>(p - 1)]) : '\0';
    const bool select = scanner.IsSelectAt(p);
    const bool update = scanner.IsUpdateAt(p);
    const bool insert = scanner.IsInsertAt(p);
    const bool remove = scanner.IsDeleteAt(p);
    const bool execute = scanner.IsExecuteAt(p);
    const bool block = scanner.IsExecuteBlockAt(p);
    const bool procedure = scanner.IsExecuteProcedureAt(p);
    const bool definition = scanner.IsDataDefinitionAt(p);
    const bool where = sqllayer::IsWhereAt(text, p);
    const bool clause_end = sqllayer::IsClauseEndAt(text, p);
    if (!inside) {
      FUZZ_CHECK(!select && !update && !insert && !remove && !execute && !definition && !where);
      FUZZ_CHECK(clause_end == (p == length));
      continue;
    }
    FUZZ_CHECK(!select || letter == 'S' || letter == 'M');
    FUZZ_CHECK(!update || letter == 'U');
    FUZZ_CHECK(!insert || letter == 'I');
    FUZZ_CHECK(!remove || letter == 'D');
    FUZZ_CHECK(!(block || procedure) || execute);
    FUZZ_CHECK(!(block && procedure));
    FUZZ_CHECK(!definition || letter == 'A' || letter == 'C' || letter == 'D' || letter == 'R' || letter == 'S');
    FUZZ_CHECK(!where || (letter == 'W' && p > 1));
    FUZZ_CHECK(!clause_end || p == length || std::string("FGHOPSU").find(letter) != std::string::npos);

    int32_t skipped = p;
    sqllayer::SkipBlanksAndComments(text, skipped);
    FUZZ_CHECK(skipped >= p && skipped <= length + 3);
  }

  if (!text.empty()) {
    std::string default_text = "unchanged";
    std::string name;
    sqllayer::SplitMacroToken(text, prefix, default_text, name);
    const size_t percent = text.find('%');
    // With "%" itself as the prefix, a token that begins with it splits there
    // and leaves an empty name.
    FUZZ_CHECK(prefix == '%' || (!name.empty() && name.front() == prefix));
    FUZZ_CHECK(default_text == (percent == std::string::npos ? "unchanged" : text.substr(percent + 1)));
  }
  return 0;
}
