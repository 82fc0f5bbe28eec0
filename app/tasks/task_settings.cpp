/*
 * Loads task records and stores mail passwords through the settings file functions. Each call
 * reads the whole file again, so it sees the file as it is at that moment. Passwords are
 * deciphered on load and enciphered on store.
 */
#include "app/tasks/task_settings.h"

#include <cerrno>

#include "app/common/app_globals.h"
#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"
#include "platform/ini_file.h"

namespace app {

ENoSuchTask::ENoSuchTask(const std::string& action, const std::string& TaskName)
    : std::runtime_error("Cannot " + action + " backup task \"" + TaskName + "\": the settings file \"" + IniFileName +
                         "\" has no such task.") {}

bool LoadTaskSettings(const std::string& TaskName, TBackupTaskSettings& Task) {
  const platform::IniValues settings = ReadSettingsFile();
  // Checked before any assignment, so a missing section leaves Task untouched.
  if (!settings.SectionExists(TaskName)) return false;
  // Missing keys read as empty text, so their flags come out false and their passwords empty.
  auto text = [&](const char* key) { return settings.Read(TaskName, key); };
  auto flag = [&](const char* key) { return IniTextIsTrue(text(key)); };
  Task.TaskName = TaskName;
  Task.User = text("User");
  Task.Pass = DecryptPassword(text("Pass"));
  Task.Server = text("Server");
  Task.Location = text("Location");
  Task.DB = text("DB");
  Task.DoArchive = flag("DoArchive");
  Task.RestoreTest = flag("RestoreTest");
  Task.DoSendMail = flag("DoSendMail");
  Task.Address = text("Address");
  Task.Sender = text("Sender");
  Task.MailServer = text("MailServer");
  Task.MailUser = text("MailUser");
  Task.MailPass = DecryptPassword(text("MailPass"));
  return true;
}

std::string TaskSectionName(const std::string& TaskName) {
  const std::string spelled = ReadSettingsFile().SpelledSectionName(TaskName);
  // An empty spelling means no section matched, so the caller's own spelling is used.
  return spelled.empty() ? TaskName : spelled;
}

void SetMailPassword(const std::string& TaskName, const std::string& Password) {
  if (!IniSectionExists(TaskName)) throw ENoSuchTask("store the mail password of", TaskName);
  WriteIniString(TaskName, "MailPass", EncryptPassword(Password));
}

bool CheckIniWritable(bool RaiseOnError) {
  if (CanWriteSettingsFile()) return true;
  // errno is the value CanWriteSettingsFile left behind, and it must be read before any other call
  // changes it.
  if (RaiseOnError) throw EIniWriteError(IniFileName, errno);
  return false;
}

}  // namespace app
