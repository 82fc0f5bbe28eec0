/*
 * Plugs the log window into the shell verbs. Each run makes the application object if a display
 * allows it, arms the close on termination signals, and runs the task in a log window on the
 * stack, titled with the database file for a backup or with the backup file for a restore.
 */
#include "app/ui/shell_run_window.h"

#include <string>

#include "app/shell/shell_verbs.h"
#include "app/ui/display.h"
#include "app/ui/log_window.h"
#include "app/ui/termination_close.h"

namespace ui {

namespace {

// The run in a log window titled with the file it works on.
template <class Run>
bool RunInLogWindow(const std::string& FileName, const Run& run) {
  // False tells the verb that no window can be shown, and nothing runs.
  if (EnsureApplication() == nullptr) return false;
  CloseWindowsOnTerminationSignal();
  TDLGLog DLGLog;
  DLGLog.setWindowTitle(DLGLog.windowTitle() + " - " + QString::fromStdString(FileName));
  run(DLGLog);
  return true;
}

}  // namespace

void InstallShellRunWindow() {
  app::SetShellRunWindow({
      .RunBackup =
          [](const app::TBackupTaskSettings& Task) {
            return RunInLogWindow(Task.DB, [&](TDLGLog& log) { log.RunBackup(Task); });
          },
      .RunRestore =
          [](const app::TBackupTaskSettings& Task, const std::string& FileName) {
            return RunInLogWindow(FileName, [&](TDLGLog& log) { log.RunRestore(Task, FileName); });
          },
  });
}

}  // namespace ui
