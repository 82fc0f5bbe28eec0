#pragma once
// Which work item belongs to a backup task: one whose application's file name
// (after the last "/") equals the program's own file name (of ProgramPath,
// case-sensitive) and whose parameters equal the task's name without regard
// to ASCII case. The work item's name and the application's folder play no
// part, so an item made by hand or for a copy of the program elsewhere counts.
#include <string>

#include "platform/scheduler/work_item.h"

namespace app {

// Visits TaskScheduler's work items in the crontab's order; the first match
// fills Task and gives True. ItemName holds the last name visited, also when
// nothing matched. A work item that cannot be read back raises
// platform::SchedulerError, as does a crontab that cannot be read.
bool FindScheduledTask(const std::string& TaskName, platform::WorkItem& Task, std::string& ItemName);

}  // namespace app
