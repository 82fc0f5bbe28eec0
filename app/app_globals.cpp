/*
 * Storage for the process-wide values start-up fills and others read.
 */
#include "app/app_globals.h"

namespace app {

std::string ProgramPath;
std::string IniFileName;
bool IsElevated = false;

}  // namespace app
