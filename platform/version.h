#pragma once
#include <string>

namespace platform {

// The program's version, compiled in (stands in for the version resource).
std::string ProgramVersion();

}  // namespace platform
