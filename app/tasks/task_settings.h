#pragma once
// Tasks: the settings file beside the program and the backup task records it
// holds, with their enciphered passwords. Stands on common; every wing that acts
// on a task reads it through here.
//
// One backup task as the settings file holds it (one section per task, named
// after the task), the loading of a task, the storing of its mail password
// and the write test of the settings file at start-up.
#include <stdexcept>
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

// "Cannot <action> backup task "<task>": the settings file "<path>" has no
// such task.", for a command on a task that has no section.
class ENoSuchTask : public std::runtime_error {
 public:
  ENoSuchTask(const std::string& action, const std::string& TaskName);
};

// Fills Task from the section TaskName ("Pass" and "MailPass" deciphered),
// reading the settings file once, and returns true. When the section is
// missing or holds no key, Task stays as it was and the result is false.
bool LoadTaskSettings(const std::string& TaskName, TBackupTaskSettings& Task);

// The name of the section that LoadTaskSettings finds for TaskName (without
// regard to case), as the settings file spells it; TaskName itself when the
// file has no such section. Names that find one section give one name.
std::string TaskSectionName(const std::string& TaskName);

// Stores "MailPass" = EncryptPassword(Password) in the section TaskName,
// touching no other key; an empty Password clears it. A task without a
// section raises ENoSuchTask ("store the mail password of") and changes
// nothing. Raises EIniWriteError (app/tasks/settings_file.h).
void SetMailPassword(const std::string& TaskName, const std::string& Password);

// Tests that the settings file can be written, without changing any of its
// lines (a task of any name, "IniWriteTest" too, stays as it is): True when
// it can. Otherwise raises EIniWriteError when RaiseOnError is True, else
// returns False. A missing file is created empty and stays. A settings file
// that is no INI file raises ESettingsFileRefused (app/tasks/settings_file.h)
// whatever RaiseOnError says: no rights could mend it.
bool CheckIniWritable(bool RaiseOnError);

}  // namespace app
