#include "app/mail/backup_failure_mail.h"

#include <filesystem>
#include <system_error>

#include "app/common/machine_identity.h"
#include "app/mail/notification_mail.h"

namespace app {

std::vector<std::string> BackupFailureMailBody(const std::string& DB, const std::string& FailureMessage,
                                               bool LogAttached) {
  std::vector<std::string> body{
      "User: " + GetWindowsUserName(),
      "Computer: " + GetWindowsComputerName() + " (" + GetLocalIPAddress() + ")",
      "",
      "Backup of \"" + DB + "\" failed with message:",
      FailureMessage,
  };
  if (LogAttached) {
    body.push_back("");
    body.push_back("Backup log has been attached.");
  }
  return body;
}

void SendBackupFailureMail(const TBackupTaskSettings& Task, const std::string& FailureMessage,
                           const std::string& LogPath) {
  std::error_code error;
  bool attach = std::filesystem::is_regular_file(LogPath, error);
  SendNotificationMail(Task.MailServer, Task.MailUser, Task.MailPass, attach ? LogPath : std::string(),
                       BackupFailureMailBody(Task.DB, FailureMessage, attach), Task.Address, Task.Sender,
                       kBackupFailedSubject);
}

}  // namespace app
