#pragma once
// The task scheduler on a user's crontab: work items are kept as marked
// blocks of crontab lines (see work_item_block.h), each with the cron line
// that runs it (see cron_line.h). Every call reads the crontab afresh, and a
// change installs the whole table again; lines that are not ours stay as
// they were, byte for byte. Names are matched as SameWorkItemName says, so
// "Vardeck - daily" finds "Vardeck - Daily.job".
// Every failure throws SchedulerError: a crontab that cannot be read or
// installed (with the crontab command's text), a work item that is missing
// or cannot be read back, an item that cannot be saved.
#include <string>
#include <vector>

#include "platform/scheduler/work_item.h"

namespace platform {

class CrontabScheduler {
 public:
  // The crontab of user; empty: the user running the program.
  explicit CrontabScheduler(std::string user = {});

  // The names of all work items, in the crontab's order. A block that cannot
  // be read is listed too; activating it fails.
  std::vector<std::string> Enum() const;

  // The work item of that name.
  WorkItem Activate(const std::string& name) const;

  // A new, unsaved work item named WorkItemFileName(name); fails when the
  // crontab holds one of that name already.
  WorkItem NewWorkItem(const std::string& name) const;

  // Stores the item under WorkItemFileName(item.name): in place of the block
  // of that name, or appended at the end. A failure leaves the crontab as it was.
  void Save(const WorkItem& item) const;

  // Removes the work item of that name, also one that cannot be read; false
  // when there is none.
  bool Delete(const std::string& name) const;

 private:
  std::string user_;
};

}  // namespace platform
