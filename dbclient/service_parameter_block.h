#pragma once
// The service parameter block (SPB) that a service component sends when it
// attaches to the service manager, built from its "name=value" Params lines.
#include <array>
#include <cstdint>
#include <string>

#include "runtime/string_list.h"

namespace dbclient {

struct SpbParameter {
  const char* name;
  uint8_t code;
  bool accepted_in_spb;
};

// The service parameters the builder knows (without their "isc_spb_" prefix).
extern const std::array<SpbParameter, 13> SpbParameterNames;

// The SPB for `params`: the bytes 2 2, then for each line whose name (the
// text before the first "=") is not blank: the parameter's code, the value's
// length in one byte and the value (the whole text after the first "="). A
// name is lower-cased and may carry the prefix "isc_spb_"; it is not trimmed.
// Only "user_name", "password" and "sql_role_name" are accepted: another known
// name raises client error 72, an unknown name client error 73. A value
// longer than 255 bytes does not fit its one-byte length and raises client
// error 72 as well.
std::string BuildParamsBlock(const runtime::TStringList& params);

}  // namespace dbclient
