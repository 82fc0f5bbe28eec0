#include "app/tasks/task_settings.h"

#include "app/tasks/password_cipher.h"
#include "app/tasks/settings_file.h"

namespace app {

void LoadTaskSettings(const std::string& TaskName, TBackupTaskSettings& Task) {
  if (!IniSectionExists(TaskName)) return;
  Task.TaskName = TaskName;
  Task.User = ReadIniString(TaskName, "User");
  Task.Pass = DecryptPassword(ReadIniString(TaskName, "Pass"));
  Task.Server = ReadIniString(TaskName, "Server");
  Task.Location = ReadIniString(TaskName, "Location");
  Task.DB = ReadIniString(TaskName, "DB");
  Task.DoArchive = ReadIniBool(TaskName, "DoArchive");
  Task.RestoreTest = ReadIniBool(TaskName, "RestoreTest");
  Task.DoSendMail = ReadIniBool(TaskName, "DoSendMail");
  Task.Address = ReadIniString(TaskName, "Address");
  Task.Sender = ReadIniString(TaskName, "Sender");
  Task.MailServer = ReadIniString(TaskName, "MailServer");
  Task.MailUser = ReadIniString(TaskName, "MailUser");
  Task.MailPass = DecryptPassword(ReadIniString(TaskName, "MailPass"));
}

void SetMailPassword(const std::string& TaskName, const std::string& Password) {
  WriteIniString(TaskName, "MailPass", EncryptPassword(Password));
}

bool CheckIniWritable(bool RaiseOnError) {
  try {
    WriteIniString("IniWriteTest", "Key", "Value");
    EraseIniSection("IniWriteTest");
    return true;
  } catch (const EIniWriteError&) {
    if (RaiseOnError) throw;
    return false;
  }
}

}  // namespace app
