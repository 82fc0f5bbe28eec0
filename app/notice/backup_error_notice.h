#pragma once
// Notice: the warning that a backup failed, shown by a second process of the
// program that a failed run starts, and the starting of that process. Stands on
// tasks and common.
//
// The notice of a failed backup, shown by the copy of the program that a
// failed run starts with the switch "ERROR".
#include <string>

namespace app {

// Beeps, then, unless a notice for the task is already open (the named lock
// "backup error ", the settings file's path and the task's section name as
// the file spells it: one notice per task whatever the case of TaskName,
// and tasks of one name in two settings files apart), shows the warning box "Database backup"
// naming the time, the task's "DB" and its "Location" (and, after an empty
// line, Problems: what the run could not do beyond its backup, one line
// each, such as why it could not write its backup log there ("Cannot open
// file "<log>". It is a symbolic link") or could not run at all), and keeps
// the notice open until the box is closed. The box sends the user to the
// backup log in "Location"; when the run wrote none (LogWritten false: the
// repository was refused, say), it says so and that the reason follows. A task without a section raises
// ENoSuchTask (app/tasks/task_settings.h).
void ShowBackupErrorNotice(const std::string& TaskName, const std::string& Problems = {}, bool LogWritten = true);

// The argument after the problems that tells the notice that the run wrote
// no backup log.
inline constexpr char kNoBackupLog[] = "NOLOG";

}  // namespace app
