#pragma once
// Tasks: the settings file beside the program and the backup task records it
// holds, with their enciphered passwords. Stands on common; every wing that acts
// on a task reads it through here.
//
// One backup task as the settings file holds it (one section per task, named
// after the task), the loading of a task, the storing of its mail password
// and the write test of the settings file at start-up.
#include <string>

namespace app {

// A task with both passwords in plain text; a value that owns its strings.
// The empty record (all texts empty, all flags false) stands for no task.
struct TBackupTaskSettings {
  std::string TaskName;
  std::string User;
  std::string Pass;
  std::string Server;
  std::string Location;
  std::string DB;
  bool DoArchive = false;
  bool RestoreTest = false;
  bool DoSendMail = false;
  std::string Address;
  std::string Sender;
  std::string MailServer;
  std::string MailUser;
  std::string MailPass;

  bool operator==(const TBackupTaskSettings&) const = default;
};

// Fills Task from the section TaskName ("Pass" and "MailPass" deciphered).
// When the section is missing or holds no key, Task stays as it was.
void LoadTaskSettings(const std::string& TaskName, TBackupTaskSettings& Task);

// Stores "MailPass" = EncryptPassword(Password) in the section TaskName,
// creating the file and the section when missing and touching no other key;
// an empty Password clears it. Raises EIniWriteError (app/tasks/settings_file.h).
void SetMailPassword(const std::string& TaskName, const std::string& Password);

// Writes "Key" = "Value" into the section "IniWriteTest" and erases the
// section again; True when both succeed. On failure raises EIniWriteError
// when RaiseOnError is True, else returns False. The file, once created, stays.
bool CheckIniWritable(bool RaiseOnError);

}  // namespace app
