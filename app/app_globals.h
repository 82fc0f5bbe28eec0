#pragma once
// Process-wide values that start-up sets first and the rest of the program reads.
#include <string>

namespace app {

// Full path of the running program (from /proc/self/exe).
extern std::string ProgramPath;
// Path of the settings file of backup tasks: the program's own path with ".ini".
extern std::string IniFileName;
// True when the program was started with the "elevated" switch.
extern bool IsElevated;

}  // namespace app
