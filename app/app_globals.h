#pragma once
// Process-wide values that start-up sets first and the rest of the program reads.
#include <string>

namespace app {

// Path of the settings file of backup tasks: the program's own path with ".ini".
extern std::string IniFileName;
// True when the program was started with the "elevated" switch.
extern bool IsElevated;
// The program's own executable; start-up sets it from /proc/self/exe. The
// backup run starts the failure notice as a second process of this path.
extern std::string ProgramPath;

}  // namespace app
