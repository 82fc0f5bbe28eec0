#pragma once
// Whether a database is online, read through the client library: the check
// that a restore made a whole database. The server creates a database it
// restores in shutdown and brings it online only at the restore's very end;
// a restore that ended early (a backup cut short, which the server's service
// reports without an error) leaves it shut down.
//
// DatabaseIsOnline attaches to `database` (the attach string, "server:path")
// as `user` and reads the database's shutdown mode from MON$DATABASE: true
// for online, false for any shutdown mode, also when the server refuses the
// attachment because the database is shut down. Any other failure raises the
// database error of the calling thread's status vector. The handles it
// opens are closed on every way out.
#include <string>

#include "dbclient/client_library_interface.h"

namespace dbclient {

bool DatabaseIsOnline(IClientLibrary& library, const std::string& database, const std::string& user,
                      const std::string& password);

}  // namespace dbclient
