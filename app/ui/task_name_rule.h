#pragma once
// The rule for the name of a new backup task. The name becomes a section of
// the settings file and the parameter of the task's scheduled job, which the
// program takes for a task name only when it is no switch.
#include <string>

namespace ui {

// Why Name cannot name a task, or empty when it can: empty or blank, holding
// a line break, or starting with "/" or "-" (app/tasks/task_name_rule.h).
std::string TaskNameFault(const std::string& Name);

}  // namespace ui
