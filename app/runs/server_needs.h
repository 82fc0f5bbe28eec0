#pragma once
// What the database server's account does with the folders and files of a
// run. The server opens them by name as its own account, so it must pass
// through (search) every folder from the root down to each folder it uses,
// and read the backups it restores. It creates files only in the folders that
// the run makes and shares with it (the test restore's and a restore's work
// folder), so it needs no more in any folder of the user's.
#include <map>
#include <string>
#include <vector>

#include "platform/access_control.h"

namespace app {

enum class ServerUse { PassThrough, ReadFile };

struct ServerNeeds {
  std::vector<std::string> open_in;  // folders it only opens files in that the run made for it
  std::vector<std::string> read;     // files it reads
};

// The rights a use needs: search 1, read 4.
platform::AccessRights RightsFor(ServerUse use);
// The same as a command writes them for a grant: "x", "r".
std::string GrantedRightsText(ServerUse use);

// Every folder and file the needs name or pass through that exists, by its
// resolved absolute path (links followed), with what the server does with it;
// a path sorts after the folders above it.
std::map<std::string, ServerUse> ServerUses(const ServerNeeds& needs);

// The resolved absolute form of a path, as ServerUses and the folder checks
// name it.
std::string ResolvedPath(const std::string& path);

}  // namespace app
