/*
 * Creates, shows and deletes a backup task's work item in TaskScheduler's crontab. Each public
 * call first initialises TaskScheduler; create and show also make sure the cron daemon runs, and
 * all but DeleteScheduledTaskByName find the item by FindScheduledTask's rule. A new item is built
 * from the settings file's DB entry, a weekly trigger from today and the program's path, and
 * saved; an existing one may be pointed at this program after a question.
 */
#include "app/schedule/scheduled_task.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "app/common/app_globals.h"
#include "app/schedule/find_scheduled_task.h"
#include "app/schedule/task_scheduler.h"
#include "app/tasks/settings_file.h"
#include "app/tasks/task_name_rule.h"
#include "app/tasks/task_settings.h"
#include "platform/message_box.h"
#include "platform/scheduler/scheduler_error.h"
#include "platform/scheduler/work_item_editor.h"

namespace app {

namespace {

// The program's folder with its trailing "/".
std::string ProgramFolder() {
  std::string folder = std::filesystem::path(ProgramPath).parent_path().string();
  // "/opt/app/prog" gives "/opt/app/", "/prog" keeps "/", and a bare "prog" gives "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void StartScheduler() {
  platform::CronDaemonStart start = StartTaskScheduler();
  // A nonzero code stops create and show before the crontab is read.
  if (start.code != 0) throw std::runtime_error("Failed to start task scheduler: " + start.message);
}

platform::WeeklyTrigger WeeklyTriggerFromToday(bool Relaxed) {
  std::time_t now = std::time(nullptr);
  std::tm today{};
  ::localtime_r(&now, &today);
  platform::WeeklyTrigger trigger;
  trigger.days_of_the_week =
      Relaxed ? platform::TASK_MONDAY : platform::TASK_MONDAY | platform::TASK_WEDNESDAY | platform::TASK_FRIDAY;
  trigger.start_hour = 8;
  trigger.start_minute = 0;
  // tm counts years from 1900 and months from 0, so both need an offset for the trigger.
  trigger.begin_year = today.tm_year + 1900;
  trigger.begin_month = today.tm_mon + 1;
  trigger.begin_day = today.tm_mday;
  return trigger;
}

// When Task starts the program from another path, asks whether it should
// start this one; Yes changes and saves it. False when the user cancels.
bool OfferProgramPath(platform::WorkItem& Task) {
  // An item that already starts ProgramPath needs no question.
  if (Task.application == ProgramPath) return true;
  const std::string question = "The existing task is set to start backup utility from: " + Task.application +
                               "\r\nDo you wish to change the task to start from current backup utility start path: " +
                               ProgramPath + "?";
  switch (platform::MessageBox("Vardeck", question, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING)) {
    case platform::IDCANCEL:
      return false;
    case platform::IDYES:
      Task.application = ProgramPath;
      // The working folder moves along with the program.
      Task.working_directory = ProgramFolder();
      SaveWorkItem(Task);
      return true;
    default:
      // No, and any other answer, keeps the item as it is but still lets the caller show it.
      return true;
  }
}

void CreateWorkItem(const std::string& TaskName, bool Interactive, bool Relaxed) {
  const std::string db = ReadIniString(TaskName, "DB");
  // The item name is the one DeleteScheduledTaskByName builds, so that call can find it later.
  platform::WorkItem task = TaskScheduler->NewWorkItem("Vardeck - " + TaskName + ".job");
  task.application = ProgramPath;
  task.parameters = TaskName;
  task.working_directory = ProgramFolder();
  task.comment = "Backup task for database: " + db;
  task.trigger = WeeklyTriggerFromToday(Relaxed);
  SaveWorkItem(task);
  // The item is saved before the editor shows it, so it exists whatever the editor does.
  if (Interactive) platform::EditWorkItem(task);
}

}  // namespace

void CreateScheduledTask(const std::string& TaskName, bool Interactive, bool Relaxed) {
  // The settings file may hold a name that the window refuses to make.
  if (const std::string fault = SwitchLikeTaskNameFault(TaskName); !fault.empty()) throw std::runtime_error(fault);
  // Checked before the scheduler is touched, so an unknown task changes nothing.
  if (!IniSectionExists(TaskName)) throw ENoSuchTask("create a scheduled task for", TaskName);
  InitTaskScheduler();
  StartScheduler();
  platform::WorkItem task;
  std::string item_name;
  if (!FindScheduledTask(TaskName, task, item_name)) {
    // No matching item: a new one is made, and Interactive shows it.
    CreateWorkItem(TaskName, Interactive, Relaxed);
    return;
  }
  // Without Interactive an existing item stays as it is; Cancel on the path question skips the
  // editor.
  if (Interactive && OfferProgramPath(task)) platform::EditWorkItem(task);
}

void ShowScheduledTask(const std::string& TaskName) {
  InitTaskScheduler();
  StartScheduler();
  platform::WorkItem task;
  std::string item_name;
  // Unlike create, show never makes an item.
  if (!FindScheduledTask(TaskName, task, item_name)) throw std::runtime_error("Failed to find task: " + TaskName);
  if (OfferProgramPath(task)) platform::EditWorkItem(task);
}

void DeleteScheduledTask(const std::string& TaskName) {
  InitTaskScheduler();
  platform::WorkItem task;
  std::string item_name;
  // No item counts as done when the settings file knows the task; only an unknown task raises.
  if (!FindScheduledTask(TaskName, task, item_name)) {
    if (!IniSectionExists(TaskName)) throw ENoSuchTask("delete the scheduled task of", TaskName);
    return;
  }
  // Deletes by the name FindScheduledTask left, which is the matched item's.
  if (!TaskScheduler->Delete(item_name)) {
    throw platform::SchedulerError("The crontab holds no work item named \"" + item_name + "\"");
  }
}

bool DeleteScheduledTaskByName(const std::string& TaskName) {
  // Neither the daemon nor the match by program and parameters plays a part here; only the name
  // counts.
  InitTaskScheduler();
  // With ".job" given, a task named "x.job" cannot take the item of task "x".
  return TaskScheduler->Delete("Vardeck - " + TaskName + ".job");
}

}  // namespace app
