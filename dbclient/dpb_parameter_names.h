#pragma once
// The names of the database parameter block items, without their "isc_dpb_"
// prefix. The name of parameter code c (1-83) is DpbParameterNames[c - 1];
// other codes have no name.
#include <array>

namespace dbclient {

extern const std::array<const char*, 83> DpbParameterNames;

}  // namespace dbclient
