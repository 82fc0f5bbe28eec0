#pragma once
// Backup and restore components set up for the local Firebird server, the
// way the backup program drives them.
#include <string>
#include <vector>

#include "dbclient/backup_service.h"
#include "dbclient/vd_errors.h"
#include "dbclient/restore_service.h"

namespace testsupport {

// Server name, TCP, no login prompt, the user and password lines and the
// client library, for `host` (the local server unless given).
void ConnectToServer(dbclient::TVdCustomService& service, const std::string& host,
                     const std::string& password);
void ConnectToServer(dbclient::TVdCustomService& service);

// Activates, starts and reads every output line until the end of the output
// (the final empty line is not included).
std::vector<std::string> RunToEnd(dbclient::TVdBackupRestoreService& service);

// Creates a database at `path` with three tables, one holding a text blob.
void CreateSampleDatabase(const std::string& path);

}  // namespace testsupport
