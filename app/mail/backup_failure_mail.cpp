/*
 * Builds and sends the mail that reports a failed backup. The body names the user, the computer
 * and its address, the database and the failure message, and then says whether a log is attached.
 */
#include "app/mail/backup_failure_mail.h"

#include "app/common/machine_identity.h"
#include "app/mail/notification_mail.h"

namespace app {

std::vector<std::string> BackupFailureMailBody(const std::string& DB, const std::string& FailureMessage,
                                               const std::string& NoLogReason) {
  return {
      "User: " + GetWindowsUserName(),
      "Computer: " + GetWindowsComputerName() + " (" + GetLocalIPAddress() + ")",
      "",
      "Backup of \"" + DB + "\" failed with message:",
      FailureMessage,
      "",
      NoLogReason.empty() ? "Backup log has been attached." : "Backup log has not been attached: " + NoLogReason,
  };
}

void SendBackupFailureMail(const TBackupTaskSettings& Task, const std::string& FailureMessage,
                           const std::optional<MailAttachment>& Log, const std::string& NoLogReason) {
  // When a log is present, the reason is passed as empty, so the body says the log is attached
  // even if a NoLogReason was given.
  SendNotificationMail(Task.MailServer, Task.MailUser, Task.MailPass, Log,
                       BackupFailureMailBody(Task.DB, FailureMessage, Log ? std::string() : NoLogReason),
                       Task.Address, Task.Sender, kBackupFailedSubject);
}

}  // namespace app
