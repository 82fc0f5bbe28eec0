#pragma once
// The common ground of the engine's wings: process-wide values that start-up
// sets (settings file, program path, elevation), the program's message boxes,
// the log callback of runs, how mail names this machine, and the parts of file
// names. Every wing may use it; it uses only the platform layer.
//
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
