#pragma once
// Schedule: a backup task's job in the user's crontab, created, deleted, found
// and shown. Stands on tasks, common and the platform's scheduler.
//
// The scheduled task of a backup task: a work item of TaskScheduler (see
// app/schedule/task_scheduler.h) named "Vardeck - <task>.job" that starts this program
// (ProgramPath) with the task's name as its one parameter, in the program's
// folder, every week at 08:00 on Monday, Wednesday and Friday (the relaxed
// trigger: on Monday only), from today. Found again by the rule of
// app/schedule/find_scheduled_task.h. "Editing" shows the work item on standard output.
// Errors raise: "Failed to start task scheduler: <system's text>" when the
// cron daemon neither runs nor can be started (create and show),
// "Failed to find task: <task>" (show), and platform::SchedulerError for a
// crontab that cannot be read or installed or a work item that cannot be
// read back or saved.
#include <string>

namespace app {

// Creates the task's work item unless it has one; a name that starts like a
// switch raises the fault of app/tasks/task_name_rule.h and changes nothing.
// Not Interactive: an existing item stays untouched and nothing is shown.
// Interactive: an existing item that starts the program from another path may
// be pointed at this one (the question of ShowScheduledTask; Cancel ends
// here), and the editor shows the existing or new item.
void CreateScheduledTask(const std::string& TaskName, bool Interactive, bool Relaxed);

// Shows the task's work item in the editor, after asking, with Yes, No and
// Cancel, whether an item that starts the program from another path should
// start this one ("The existing task is set to start backup utility from: ...").
void ShowScheduledTask(const std::string& TaskName);

// Deletes the task's work item; nothing, and no message, when it has none,
// unless the settings file has no such task either: then raises ENoSuchTask
// (app/tasks/task_settings.h).
void DeleteScheduledTask(const std::string& TaskName);

// Deletes the work item named "Vardeck - " + TaskName + ".job" (whatever it
// starts), as the main window's "Delete" does; false when there is none.
bool DeleteScheduledTaskByName(const std::string& TaskName);

}  // namespace app
