#pragma once
// The editor of a work item: the installed editor (the window layer's
// dialog, which saves what the user changes) when there is one; otherwise
// the item shown on a stream, standard output by default:
//   Work item: Vardeck - daily.job
//   Application: /opt/vardeck/vardeck
//   Parameters: daily
//   Working folder: /opt/vardeck/
//   Comment: Backup task for database: employee
//   Runs: every week on Monday, Wednesday, Friday at 08:00
#include <functional>
#include <iostream>

#include "platform/scheduler/work_item.h"

namespace platform {

void EditWorkItem(const WorkItem& item, std::ostream& out = std::cout);

// Shows a work item for editing and returns when the user has closed it.
using WorkItemEditor = std::function<void(const WorkItem& item)>;

// Installs the editor that EditWorkItem uses; an empty one restores the printout.
void SetWorkItemEditor(WorkItemEditor editor);

}  // namespace platform
