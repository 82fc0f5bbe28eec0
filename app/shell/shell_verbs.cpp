#include "app/shell/shell_verbs.h"

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "app/common/app_message.h"
#include "app/runs/skip_flags.h"
#include "app/shell/shell_task.h"
#include "platform/message_box.h"

namespace app {

namespace {

TShellRunWindow& RunWindow() {
  static TShellRunWindow window;
  return window;
}

bool FileExists(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// The verb's task when FileName exists and a section lends its credentials;
// otherwise says which of the two is missing.
std::optional<TBackupTaskSettings> TaskForFile(const std::string& FileName) {
  if (!FileExists(FileName)) {
    ShowAppMessage("File not found - \"" + FileName + "\"!", platform::MB_ICONERROR);
    return std::nullopt;
  }
  auto task = ShellTask(FileName);
  if (!task)
    ShowAppMessage("Please create a backup task with required server, user and password info first!",
                   platform::MB_ICONERROR);
  return task;
}

// The verb's backup sends no mail, makes no test restore and writes no
// backup log; the run clears the flags at its end.
void SkipForVerb(bool skip) {
  SkipMail = skip;
  SkipRestoreTest = skip;
  SkipLogFile = skip;
}

[[noreturn]] void NoDisplay(const std::string& what, const std::string& FileName) {
  throw std::runtime_error("The " + what + " of \"" + FileName +
                           "\" shows its progress in the log window, which needs a display");
}

}  // namespace

void SetShellRunWindow(TShellRunWindow Window) { RunWindow() = std::move(Window); }

void BackupFromShell(const std::string& FileName) {
  auto task = TaskForFile(FileName);
  if (!task) return;
  SkipForVerb(true);
  if (!RunWindow().RunBackup || !RunWindow().RunBackup(*task)) {
    SkipForVerb(false);
    NoDisplay("backup", FileName);
  }
}

void RestoreFromShell(const std::string& FileName) {
  auto task = TaskForFile(FileName);
  if (!task) return;
  if (!RunWindow().RunRestore || !RunWindow().RunRestore(*task, task->DB)) NoDisplay("restore", FileName);
}

}  // namespace app
