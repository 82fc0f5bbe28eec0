#include "app/ui/shell_run_window.h"

#include <string>

#include "app/shell/shell_verbs.h"
#include "app/ui/display.h"
#include "app/ui/log_window.h"
#include "app/ui/termination_close.h"

namespace ui {

namespace {

template <class Run>
bool RunInLogWindow(const Run& run) {
  if (EnsureApplication() == nullptr) return false;
  CloseWindowsOnTerminationSignal();
  TDLGLog DLGLog;
  run(DLGLog);
  return true;
}

}  // namespace

void InstallShellRunWindow() {
  app::SetShellRunWindow({
      .RunBackup =
          [](const app::TBackupTaskSettings& Task) {
            return RunInLogWindow([&](TDLGLog& log) { log.RunBackup(Task); });
          },
      .RunRestore =
          [](const app::TBackupTaskSettings& Task, const std::string& FileName) {
            return RunInLogWindow([&](TDLGLog& log) { log.RunRestore(Task, FileName); });
          },
  });
}

}  // namespace ui
