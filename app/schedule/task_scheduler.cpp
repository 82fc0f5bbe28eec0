/*
 * Keeps one lazily created crontab scheduler and one cron daemon object for the process; saving a
 * work item creates the scheduler when it is missing, and starting hands the daemon object to the
 * platform.
 */
#include "app/schedule/task_scheduler.h"

namespace app {

namespace {

platform::CronDaemon& SchedulerDaemon() {
  static platform::CronDaemon daemon;
  return daemon;
}

}  // namespace

std::optional<platform::CrontabScheduler> TaskScheduler;

int InitTaskScheduler() {
  if (!TaskScheduler) TaskScheduler.emplace();
  return 0;
}

platform::CronDaemonStart StartTaskScheduler() { return platform::StartCronDaemon(SchedulerDaemon()); }

void SaveWorkItem(const platform::WorkItem& Task) {
  InitTaskScheduler();
  TaskScheduler->Save(Task);
}

// Replaces any scheduler already present, even one created earlier by InitTaskScheduler or
// SaveWorkItem.
void SelectTaskSchedulerUser(const std::string& user) { TaskScheduler.emplace(user); }

void SelectCronDaemon(const platform::CronDaemon& daemon) { SchedulerDaemon() = daemon; }

}  // namespace app
