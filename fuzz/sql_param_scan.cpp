// A query taking up arbitrary SQL text and macro values: parsing, putting
// macro values and null tests in, and building the server's text. Each input
// gives a statement or the parse error (client error 51), never anything
// else.
//
// Input: one byte, the macro prefix; one byte of switches (bit 0 ParamCheck
// off, bit 1 NoIsNullSubstitution, bit 2 every plain parameter gets a value);
// the SQL text up to a NUL (at most 4096 bytes); then the macro values, each
// ended by a NUL. Every user parameter's marker stands where its reference
// begins, and every server parameter's "?" where the server's text has it.
// Taking the same text up again keeps every value given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbclient/vd_errors.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "runtime/component.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const char prefix = static_cast<char>(input.Byte());
  const uint8_t switches = input.Byte();
  const std::string sql = input.Field('\0').substr(0, 4096);

  runtime::TComponent module;
  module.SetName("DataModule1");
  auto query = std::make_unique<sqllayer::TVdSqlQuery>(&module);
  query->SetName("Query1");
  query->SetMacroPrefix(prefix);
  query->SetParamCheck((switches & 1) == 0);
  if ((switches & 2) != 0) query->SetQueryOptions(sqllayer::NoIsNullSubstitution);
  try {
    query->SQL().Add(sql);
    const std::string& text = query->Scanner().Text();
    sqllayer::TVdXSQLDA& params = query->GetUserParams();
    for (int32_t i = 0; i < params.Count(); ++i) {
      sqllayer::TVdXSQLVAR& var = params.Var(i);
      FUZZ_CHECK(var.MarkerStart() >= 1 && var.MarkerStart() <= var.MarkerEnd());
      FUZZ_CHECK(var.MarkerEnd() <= static_cast<int32_t>(text.size()));
      const char marker = text[static_cast<size_t>(var.MarkerStart() - 1)];
      FUZZ_CHECK(var.IsMacro() ? marker == prefix : (marker == ':' || marker == '?'));
      if (var.IsMacro() && !input.Empty()) var.SetAsString(input.Field('\0'));
      if (!var.IsMacro() && (switches & 4) != 0) var.SetAsInteger(i);
    }
    query->RegenerateServerSQL();
    const std::string& server_text = query->StatementText();
    sqllayer::TVdXSQLDA& server = query->ServerParams();
    for (int32_t i = 0; i < server.Count(); ++i) {
      const int32_t at = server.Var(i).MarkerStart();
      FUZZ_CHECK(at >= 1 && at <= static_cast<int32_t>(server_text.size()));
      FUZZ_CHECK(server_text[static_cast<size_t>(at - 1)] == '?');
      FUZZ_CHECK(!server.Var(i).IsMacro());
    }
    if ((switches & 4) != 0) {
      query->SQL().Set(0, sql);
      sqllayer::TVdXSQLDA& again = query->GetUserParams();
      for (int32_t i = 0; i < again.Count(); ++i) FUZZ_CHECK(again.Var(i).IsMacro() || !again.Var(i).IsNull());
    }
  } catch (const dbclient::EVdClientError& error) {
    FUZZ_CHECK(std::string(error.what()).rfind("SQL Parse Error in :DataModule1.Query1 \r\n\r\n", 0) == 0);
  }
  return 0;
}
