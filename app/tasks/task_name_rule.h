#pragma once
// The rule that a task's name must keep to serve as the one parameter of its
// scheduled job: the program takes that parameter for a task name only when
// it is no switch.
#include <string>

namespace app {

// "A task name must not start with "/" or "-": its scheduled job would take
// it for a switch." for a name that starts so; empty for any other name.
std::string SwitchLikeTaskNameFault(const std::string& TaskName);

}  // namespace app
