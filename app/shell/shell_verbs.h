#pragma once
// The commands behind the file verbs: "/BACKUP <database file>" and
// "/RESTORE <backup file>". Each shows the log window while a worker runs
// the backup or restore with the credentials that ShellTask borrows, and
// returns when the user has closed the window. The backup is compressed into
// a ".fbkz" beside the database, with no test restore, no mail and no backup
// log; the restore creates "<name>.fdb" beside the backup.
#include <functional>
#include <string>

#include "app/tasks/task_settings.h"

namespace app {

// The log window in which a verb's run takes place, installed by the window
// layer: shows the window modally while its worker performs the run, and
// returns when the user has closed it; false when no window can be shown (no
// display), in which case nothing ran.
struct TShellRunWindow {
  std::function<bool(const TBackupTaskSettings& Task)> RunBackup;
  std::function<bool(const TBackupTaskSettings& Task, const std::string& FileName)> RunRestore;
};

void SetShellRunWindow(TShellRunWindow Window);

// A missing file: "File not found - "<path>"!" with the error icon. No
// section to borrow from: "Please create a backup task with required server,
// user and password info first!" with the error icon. No window: an error
// saying that the log window needs a display. Nothing runs in these cases.
void BackupFromShell(const std::string& FileName);
void RestoreFromShell(const std::string& FileName);

}  // namespace app
