#pragma once
// Before a run asks the database server for anything: whether the server's
// account can do what the run needs of it (server_needs.h), judged on the
// account's behalf (its user, its groups, the ACL entries; see
// platform/account_access.h) whoever runs the program. Without that the
// server would fail midway with its own "Permission denied" or "Cannot open
// backup file", which names neither the account nor the folder.
#include <string>
#include <vector>

#include "app/runs/server_identity.h"
#include "app/runs/server_needs.h"
#include "platform/account_access.h"

namespace app {

// A folder or file that the server's account cannot use as the run needs.
struct ServerLack {
  std::string path;
  ServerUse use;
  platform::FileAccess file;
};

// What the server's account lacks of the needs, from the top down.
std::vector<ServerLack> FindServerLacks(const ServerNeeds& needs, const ServerIdentity& server);

// The commands by which runner mends the lacks, joined by "&&"; empty when
// there are none or runner cannot mend them all.
std::string GrantCommands(const std::vector<ServerLack>& lacks, const ServerIdentity& server, uid_t runner);

// Raises std::runtime_error when the server's account lacks anything the
// needs name: "The database server's account "firebird" cannot pass through
// "<folder>" (mode 0750) and cannot read "<backup>" (mode 0600),
// which this run needs of it. Mend it with <commands>.", the commands being
// those that the user who runs the program can run (folder_mend.h), joined
// by "&&"; when only root can, "Root can mend it with <commands>; or use
// another folder." Nothing is checked when the machine has no server account.
void RequireServerAccess(const ServerNeeds& needs);

}  // namespace app
