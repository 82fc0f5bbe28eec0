/*
 * A lock name joins the purpose, the settings file path and the section as the file spells it,
 * with a line break between the path and the section.
 */
#include "app/tasks/task_lock_name.h"

#include "app/common/app_globals.h"
#include "app/tasks/task_settings.h"

namespace app {

std::string TaskLockName(const std::string& purpose, const std::string& TaskName) {
  return purpose + " " + IniFileName + "\n" + TaskSectionName(TaskName);
}

}  // namespace app
