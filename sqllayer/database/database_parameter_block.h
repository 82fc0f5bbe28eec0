#pragma once
// The database parameter block that an attach sends, built from a database's
// parameter lines "name=value" (the name with or without "isc_dpb_", in any
// ASCII case; blank lines are skipped).
//
// Text items: user_name, password, lc_ctype, sql_role_name, lc_messages (at
// most 255 bytes). Number items: num_buffers, sql_dialect, connect_timeout
// (decimal, 32-bit). Another known parameter name raises client error 8, an
// unknown name client error 9; a value that does not fit its item, or a block
// longer than 32767 bytes, raises std::invalid_argument.
#include <string>

#include "runtime/string_list.h"

namespace sqllayer {

std::string BuildDatabaseParameterBlock(const runtime::TStringList& params);

}  // namespace sqllayer
