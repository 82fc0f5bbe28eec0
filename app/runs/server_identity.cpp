/*
 * Builds the server account's identity from ServerAccount: the names looked up for its user and
 * group, and its user with every group AccountGroups gives it.
 */
#include "app/runs/server_identity.h"

#include "app/common/folder_words.h"
#include "app/runs/server_access.h"
#include "platform/group_members.h"

namespace app {

std::optional<ServerIdentity> FindServerIdentity() {
  const std::optional<ServerAccountIds> server = ServerAccount();
  if (!server) return std::nullopt;
  return ServerIdentity{UserName(server->uid),
                        {server->uid, platform::AccountGroups(server->uid, server->gid)},
                        server->gid,
                        GroupName(server->gid)};
}

}  // namespace app
