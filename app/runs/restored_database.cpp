/*
 * Asks the client library whether a database the server restored is online, and words the line for
 * one that is not.
 */
#include "app/runs/restored_database.h"

#include "app/runs/client_library_locator.h"
#include "dbclient/client_library_cache.h"
#include "dbclient/database_online.h"

namespace app {

bool RestoredDatabaseIsWhole(const TBackupTaskSettings& Task, const std::string& Database) {
  // The server and the database path are joined with a colon, so server "db1" and "/d/X.fdb" give
  // "db1:/d/X.fdb".
  return dbclient::DatabaseIsOnline(*dbclient::AcquireClientLibrary(LocateClientLibrary()),
                                    Task.Server + ":" + Database, Task.User, Task.Pass);
}

std::string IncompleteRestoreText(const std::string& Backup, const std::string& Database) {
  return "Backup \"" + Backup + "\" is cut short: the restored database \"" + Database + "\" is incomplete";
}

}  // namespace app
