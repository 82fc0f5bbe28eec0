#pragma once
// The database server's account (server_access.h) as the checks of a run
// need it: its name for the commands they suggest, its user and every group
// for judging access on its behalf, and its group, which a folder may be
// given to.
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/account_access.h"

namespace app {

struct ServerIdentity {
  std::string name;
  platform::AccountIds ids;
  gid_t group;
  std::string group_name;
};

// Nothing when the machine has no such account.
std::optional<ServerIdentity> FindServerIdentity();

}  // namespace app
