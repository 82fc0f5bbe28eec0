/*
 * Checks a new task name in three steps: blank, then line breaks, then the switch-like rule, and
 * returns the first fault it finds.
 */
#include "app/ui/task_name_rule.h"

#include "app/tasks/task_name_rule.h"

namespace ui {

std::string TaskNameFault(const std::string& Name) {
  // Only spaces and tabs count as blank, so an empty name also gives npos here.
  if (Name.find_first_not_of(" \t") == std::string::npos) return "A task name must not be empty or blank.";
  if (Name.find_first_of("\r\n") != std::string::npos) return "A task name must not hold a line break.";
  return app::SwitchLikeTaskNameFault(Name);
}

}  // namespace ui
