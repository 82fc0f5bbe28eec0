/*
 * Definitions of the process-wide values; empty and false until start-up sets them.
 */
#include "app/common/app_globals.h"

namespace app {

std::string IniFileName;
bool IsElevated = false;
std::string ProgramPath;

}  // namespace app
