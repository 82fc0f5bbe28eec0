#pragma once
// The process's command-line parameters and the switches among them.
// Parameter 0 is the program's path; parameters 1 to N follow, and counting
// stops at the first empty parameter. A switch is a parameter whose first
// character is "/" or "-" and whose rest equals the switch name without
// regard to case.
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Start-up stores the process's arguments (argv) here once.
void SetCommandLine(std::vector<std::string> arguments);
// The arguments as stored, parameter 0 included.
const std::vector<std::string>& CommandLineArguments();

// N: the number of parameters after the program's path.
int ParamCount();
// Parameter I; empty text when I is beyond N.
std::string ParamStr(int i);

// True when parameter I (1 to N) is the switch Name.
bool ParamIsSwitch(int i, std::string_view name);
// Index (1 to N) of the first parameter that is the switch Name; -1 when none is.
int CmdSwitchIndex(std::string_view name);
// True when some parameter is the switch Name.
bool HasCmdSwitch(std::string_view name);

// The raw command line of the stored arguments (see command_line_text.h)
// without its first token and the blanks behind it, exactly as written.
std::string GetCommandLineTail();

}  // namespace app
