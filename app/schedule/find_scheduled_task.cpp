/*
 * Searches TaskScheduler's work items for the one that starts this program with the task's name as
 * its parameters.
 */
#include "app/schedule/find_scheduled_task.h"

#include <string_view>
#include <utility>

#include "app/common/app_globals.h"
#include "app/schedule/task_scheduler.h"
#include "platform/ascii_case.h"

namespace app {

namespace {

// Without a slash the whole path is the name: "/opt/x/prog" gives "prog", and "prog" stays "prog".
std::string_view FileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FindScheduledTask(const std::string& TaskName, platform::WorkItem& Task, std::string& ItemName) {
  InitTaskScheduler();
  Task = {};
  ItemName.clear();
  const std::string_view program_file_name = FileNameOf(ProgramPath);
  for (const std::string& name : TaskScheduler->Enum()) {
    // Set before the item is read, so ItemName names the last item visited even when Activate
    // raises or nothing matches.
    ItemName = name;
    platform::WorkItem item = TaskScheduler->Activate(name);
    if (FileNameOf(item.application) != program_file_name) continue;
    if (platform::EqualIgnoringCase(item.parameters, TaskName)) {
      Task = std::move(item);
      return true;
    }
  }
  return false;
}

}  // namespace app
