#pragma once
// The end of a restore service's task is not the end of the restore: the
// server reports no error for a backup cut short, and leaves the database it
// made shut down, holding part of the data. A restore is whole only when its
// database is online (see dbclient/database_online.h).
#include <string>

#include "app/tasks/task_settings.h"

namespace app {

// Whether Database (as the server names it), which the server restored for
// Task, is whole: online. Raises the database error when the server cannot
// tell (an attach refused for another reason than the shutdown).
bool RestoredDatabaseIsWhole(const TBackupTaskSettings& Task, const std::string& Database);

// The line of a restore whose database is not whole:
// "Backup "<backup>" is cut short: the restored database "<database>" is incomplete".
std::string IncompleteRestoreText(const std::string& Backup, const std::string& Database);

}  // namespace app
