#pragma once
// Ends a service task's work on the server before it is done. The server
// runs a service's backup or restore as an attachment of its own to the
// task's database, and gives that attachment the remote address of the
// service connection: the client's address and port ("127.0.0.1/58128"), and
// no remote process. Deleting it from the monitoring table MON$ATTACHMENTS
// makes the server end the task within moments.
//
// EndServiceWork attaches to `database` (the attach string, "server:path")
// as `user` and deletes, in one transaction, exactly the attachments that
// carry one of `remote_addresses` and no remote process, never its own: no
// other attachment to the database is touched. Returns how many it deleted:
// none when the server shows no such attachment (the work has ended, or the
// server writes the address in another form). A failed call (the server
// refuses the attachment, as it does for a database that a restore is still
// creating, or refuses the delete to a user who neither owns the database nor
// administers the server) raises the database error of the calling thread's
// status vector; the handles it opened are closed on every way out.
#include <string>
#include <vector>

#include "dbclient/client_library_interface.h"

namespace dbclient {

int EndServiceWork(IClientLibrary& library, const std::string& database, const std::string& user,
                    const std::string& password, const std::vector<std::string>& remote_addresses);

}  // namespace dbclient
