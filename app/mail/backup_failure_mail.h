#pragma once
// The mail that tells a task's recipients that its backup failed, with the
// repository's backup log attached, this run's record in it.
#include <optional>
#include <string>
#include <vector>

#include "app/mail/mail_attachment.h"
#include "app/tasks/task_settings.h"

namespace app {

inline constexpr const char* kBackupFailedSubject = "Automated notification: Database backup failed!";

// The body: who and where, the database, the failure message, and either the
// line saying that the log is attached (NoLogReason empty) or
// "Backup log has not been attached: " and NoLogReason.
std::vector<std::string> BackupFailureMailBody(const std::string& DB, const std::string& FailureMessage,
                                               const std::string& NoLogReason);

// Sends the mail through the task's mail server from its Sender to its
// Address, with Log attached when there is one, else saying NoLogReason.
// Raises the mail sender's error when both delivery attempts fail.
void SendBackupFailureMail(const TBackupTaskSettings& Task, const std::string& FailureMessage,
                           const std::optional<MailAttachment>& Log, const std::string& NoLogReason);

}  // namespace app
