/*
 * Each method reads the user's crontab afresh into a CrontabTable and works on that. A change
 * installs the table's whole text again. Nothing is kept between calls, so each call sees the
 * crontab as it stands at that moment.
 */
#include "platform/scheduler/crontab_scheduler.h"

#include <utility>

#include "platform/quoted.h"
#include "platform/scheduler/crontab_file.h"
#include "platform/scheduler/crontab_table.h"
#include "platform/scheduler/scheduler_error.h"

namespace platform {

CrontabScheduler::CrontabScheduler(std::string user) : user_(std::move(user)) {}

std::vector<std::string> CrontabScheduler::Enum() const { return CrontabTable(ReadCrontab(user_)).Names(); }

WorkItem CrontabScheduler::Activate(const std::string& name) const {
  CrontabTable table(ReadCrontab(user_));
  const TableEntry* entry = table.Find(name);
  // The message quotes the ".job" form the table would hold, e.g. "backup" is reported as
  // "backup.job".
  if (!entry) throw SchedulerError("The crontab holds no work item named " + Quoted(WorkItemFileName(name)));
  // An entry without an item is a block that could not be parsed; its fault says why.
  if (!entry->item) {
    throw SchedulerError("The crontab's work item " + Quoted(entry->name) + " cannot be read: " + entry->fault);
  }
  return *entry->item;
}

WorkItem CrontabScheduler::NewWorkItem(const std::string& name) const {
  if (name.empty()) throw SchedulerError("A work item needs a name");
  CrontabTable table(ReadCrontab(user_));
  if (const TableEntry* entry = table.Find(name)) {
    throw SchedulerError("The crontab already holds a work item named " + Quoted(entry->name));
  }
  WorkItem item;
  // Only the name is set, and the trigger names no day yet, so saving this item unchanged fails in
  // WorkItemFault.
  item.name = WorkItemFileName(name);
  return item;
}

void CrontabScheduler::Save(const WorkItem& item) const {
  WorkItem stored = item;
  // The name is put into its ".job" form before the check, so the block and the match in Put use
  // it. An empty name stays empty for WorkItemFault to refuse.
  if (!stored.name.empty()) stored.name = WorkItemFileName(stored.name);
  if (std::string fault = WorkItemFault(stored); !fault.empty()) {
    throw SchedulerError("The work item " + Quoted(stored.name) + " cannot be saved: " + fault);
  }
  // The crontab is read only after the check passes, so an item that cannot be saved never touches
  // it.
  CrontabTable table(ReadCrontab(user_));
  table.Put(stored);
  InstallCrontab(user_, table.Text());
}

bool CrontabScheduler::Delete(const std::string& name) const {
  CrontabTable table(ReadCrontab(user_));
  if (!table.Remove(name)) return false;
  InstallCrontab(user_, table.Text());
  return true;
}

}  // namespace platform
