#pragma once
// The mail that tells a task's recipients that its backup failed, with the
// backup log of the repository attached as it stood before the failed run.
#include <string>
#include <vector>

#include "app/tasks/task_settings.h"

namespace app {

inline constexpr const char* kBackupFailedSubject = "Automated notification: Database backup failed!";

// The body: who and where, the database, the failure message and a line
// saying that the log is attached (only when it is).
std::vector<std::string> BackupFailureMailBody(const std::string& DB, const std::string& FailureMessage,
                                               bool LogAttached);

// Sends the mail through the task's mail server from its Sender to its
// Address. The backup log at LogPath is attached when it exists; a
// repository without a log yet still gets its mail, without attachment.
// Raises the mail sender's error when both delivery attempts fail.
void SendBackupFailureMail(const TBackupTaskSettings& Task, const std::string& FailureMessage,
                           const std::string& LogPath);

}  // namespace app
