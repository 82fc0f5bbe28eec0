#pragma once
// The rules that a task's name keeps. The name becomes a section of the
// settings file and the one parameter of the task's scheduled job, which the
// program takes for a task name only when it is no switch.
#include <string>

namespace app {

// "A task name must not start with "/" or "-": its scheduled job would take
// it for a switch." for a name that starts so; empty for any other name.
std::string SwitchLikeTaskNameFault(const std::string& TaskName);

// Why TaskName cannot name a new task, or empty when it can: empty or blank,
// holding a line break, or starting like a switch.
std::string TaskNameFault(const std::string& TaskName);

}  // namespace app
