// The service parameter block built from arbitrary parameter lines.
//
// Input: the lines of Params, separated by line feeds. The builder either
// raises client error 72 or 73, or returns a block that starts with the
// version bytes 2 2 and then holds, for each line with a name, that line's
// value behind its parameter's code and one length byte, in line order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/text/blank_text.h"
#include "dbclient/vd_errors.h"
#include "dbclient/service_parameter_block.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "runtime/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  runtime::TStringList params;
  while (!input.Empty()) params.Add(input.Field('\n'));

  std::string block;
  try {
    block = dbclient::BuildParamsBlock(params);
  } catch (const dbclient::EVdClientError& error) {
    FUZZ_CHECK(error.ErrorCode() == 72 || error.ErrorCode() == 73);
    return 0;
  }

  FUZZ_CHECK(block.starts_with("\x02\x02"));
  size_t at = 2;
  for (const std::string& line : params) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || dbclient::IsBlankText(std::string_view(line).substr(0, equals))) continue;
    const std::string_view value = std::string_view(line).substr(equals + 1);
    FUZZ_CHECK(at + 2 + value.size() <= block.size());
    const auto code = static_cast<uint8_t>(block[at]);
    FUZZ_CHECK(code == 28 || code == 29 || code == 60);
    FUZZ_CHECK(static_cast<uint8_t>(block[at + 1]) == value.size());
    FUZZ_CHECK(std::string_view(block).substr(at + 2, value.size()) == value);
    at += 2 + value.size();
  }
  FUZZ_CHECK(at == block.size());
  return 0;
}
