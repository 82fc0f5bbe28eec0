/*
 * Checks task names, returning the message of the first rule broken, or empty text.
 */
#include "app/tasks/task_name_rule.h"

namespace app {

std::string SwitchLikeTaskNameFault(const std::string& TaskName) {
  if (TaskName.starts_with('/') || TaskName.starts_with('-'))
    return "A task name must not start with \"/\" or \"-\": its scheduled job would take it for a switch.";
  return "";
}

std::string TaskNameFault(const std::string& TaskName) {
  // Also true for an empty name, since npos comes back when there is no non-blank character: both
  // "" and " \t" fail.
  if (TaskName.find_first_not_of(" \t") == std::string::npos) return "A task name must not be empty or blank.";
  if (TaskName.find_first_of("\r\n") != std::string::npos) return "A task name must not hold a line break.";
  return SwitchLikeTaskNameFault(TaskName);
}

}  // namespace app
