#pragma once
// Starts the backup error notice of a task as a second process of this
// program: ProgramPath with the two arguments "/ERROR" and the task name (and
// a third, the problems the notice names, when there are any; and a fourth,
// "NOLOG", when the run wrote no backup log), in the program's folder, in a session of its own. The run does not wait for
// it; a background thread reaps it when it ends, so no zombie stays.
#include <string>

namespace app {

// 0 when the process was started, else the system's error code.
int StartBackupErrorNotice(const std::string& task_name, const std::string& problems = {}, bool log_written = true);

}  // namespace app
