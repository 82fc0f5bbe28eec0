#pragma once
// The task scheduler of the program: one process-wide scheduler object on the
// crontab of the user running the program, and the cron daemon that runs its
// jobs. Tests may point both elsewhere before the first use.
#include <optional>
#include <string>

#include "platform/scheduler/cron_daemon.h"
#include "platform/scheduler/crontab_scheduler.h"

namespace app {

// Empty until InitTaskScheduler; then kept until the process ends.
extern std::optional<platform::CrontabScheduler> TaskScheduler;

// Makes sure TaskScheduler exists; 0 (creating it cannot fail here).
int InitTaskScheduler();

// Makes sure the cron daemon runs: found running, or started when we may
// (root). Code 0 on success; else the code and the system's text for it.
platform::CronDaemonStart StartTaskScheduler();

// Stores Task in TaskScheduler under its name. Throws platform::SchedulerError.
void SaveWorkItem(const platform::WorkItem& Task);

// For tests: TaskScheduler on the crontab of another user (which the crontab
// command allows only to root), and another program and process standing in
// for the cron daemon.
void SelectTaskSchedulerUser(const std::string& user);
void SelectCronDaemon(const platform::CronDaemon& daemon);

}  // namespace app
