#pragma once
// The editor of a work item. Until a dialog exists it shows the item on a
// stream, standard output by default:
//   Work item: Vardeck - daily.job
//   Application: /opt/vardeck/vardeck
//   Parameters: daily
//   Working folder: /opt/vardeck/
//   Comment: Backup task for database: employee
//   Runs: every week on Monday, Wednesday, Friday at 08:00
#include <iostream>

#include "platform/scheduler/work_item.h"

namespace platform {

void EditWorkItem(const WorkItem& item, std::ostream& out = std::cout);

}  // namespace platform
