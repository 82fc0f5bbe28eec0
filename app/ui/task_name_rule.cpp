#include "app/ui/task_name_rule.h"

namespace ui {

std::string TaskNameFault(const std::string& Name) {
  if (Name.find_first_not_of(" \t") == std::string::npos) return "A task name must not be empty or blank.";
  if (Name.find_first_of("\r\n") != std::string::npos) return "A task name must not hold a line break.";
  if (Name.front() == '/' || Name.front() == '-')
    return "A task name must not start with \"/\" or \"-\": its scheduled job would take it for a switch.";
  return "";
}

}  // namespace ui
