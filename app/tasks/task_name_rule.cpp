#include "app/tasks/task_name_rule.h"

namespace app {

std::string SwitchLikeTaskNameFault(const std::string& TaskName) {
  if (TaskName.starts_with('/') || TaskName.starts_with('-'))
    return "A task name must not start with \"/\" or \"-\": its scheduled job would take it for a switch.";
  return "";
}

}  // namespace app
