#pragma once
// The commands that the messages about a run's folders suggest, worded for
// the user who runs the program and checked against what they must achieve:
// after any one of them, as printed, the folder is safe from other users
// (platform/folder_safety.h) and the server's account can do there what the
// run needs (server_needs.h). Root gives a folder that the server creates
// files in to the server's group; anyone may let the server's account in
// through an ACL entry (setfacl). Only root and a folder's owner may change
// it, so for anybody else there is no command.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "app/runs/server_identity.h"
#include "app/runs/server_needs.h"
#include "platform/account_access.h"
#include "platform/folder_safety.h"

namespace app {

// Whether the user runner may change the file's mode, group and ACL.
bool CanMend(const platform::FileAccess& file, uid_t runner);

// The command by which runner lets the server's account `use` the path.
std::string GrantCommand(const std::string& path, const platform::FileAccess& file, ServerUse use,
                         const ServerIdentity& server, uid_t runner);

// The commands by which runner makes the unsafe folder safe, each a whole
// mend on its own, the first the one to prefer; trusted_group tells the
// groups whose write access is harmless. None when the runner cannot change
// the folder or it belongs to another user.
std::vector<std::string> UnsafeFolderMends(const platform::UnsafeFolder& unsafe, const platform::FileAccess& file,
                                           ServerUse use, const ServerIdentity& server, uid_t runner,
                                           const std::function<bool(gid_t)>& trusted_group);

}  // namespace app
