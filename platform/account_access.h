#pragma once
// Whether an account may read, write or search a file, judged on its behalf
// the way the kernel judges a process of that account: its user and groups
// against the file's owner, group, mode and access ACL. Nothing is opened,
// and the process that asks may be any user (root asking for another
// account learns what that account may do, not what root may).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/access_acl.h"
#include "platform/access_control.h"

namespace platform {

// An account as the kernel sees its processes: the user and every group.
struct AccountIds {
  uid_t uid;
  std::vector<gid_t> groups;
};

// What the kernel weighs when a process opens or searches a file.
struct FileAccess {
  uid_t owner;
  gid_t group;
  mode_t mode;                // type and permission bits
  std::vector<AclEntry> acl;  // empty: the mode alone decides
};

// The file at path itself (a link is not followed); nothing when it is not
// there.
std::optional<FileAccess> ReadFileAccess(const std::string& path);

// True when the account may do all of `wanted` (read 4, write 2, search or
// execute 1) to the file. Root may do anything but execute a file that has
// no execute bit.
bool AccountMay(const FileAccess& file, const AccountIds& account, AccessRights wanted);

}  // namespace platform
