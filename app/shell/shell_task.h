#pragma once
// The task record of a file verb ("/BACKUP", "/RESTORE"). The verb borrows
// the server, user and password of the first section of the settings file
// that holds all three and whose server is this machine: the file's path
// goes to the server unchanged, and a server elsewhere would read whatever
// lies at that path on another machine.
#include <optional>
#include <string>

#include "app/tasks/task_settings.h"

namespace app {

// True when Server names this machine: "localhost", "127.0.0.1", "::1" or
// the host's name, without regard to case, with or without a "/port".
bool IsThisMachine(const std::string& Server);

// The verb's task for FileName, or nothing when no section lends its
// credentials. The record names no task (TaskName empty: its run writes no
// "LastBackup" and is kept to one at a time per database file); DB is
// FileName, made absolute when it is relative (the server would read it
// relative to its own folder), and Location its folder with a trailing "/";
// the backup is compressed, with no test restore and no mail.
std::optional<TBackupTaskSettings> ShellTask(const std::string& FileName);

}  // namespace app
