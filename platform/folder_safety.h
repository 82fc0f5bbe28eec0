#pragma once
// Whether other users could rearrange a folder: rename, remove or replace
// the entries in it, and so decide what a name in it means (the stance of
// sshd's StrictModes). A folder is safe when it and every folder above it
// belong to a trusted user, and no other user may write to it, neither
// through its mode nor through an entry of its access ACL, unless it is
// sticky (then nobody else may rename or remove what is not theirs). Write
// access of the trusted group counts as trusted, and so does that of a group
// whose members are all trusted users (platform/group_members.h), such as a
// user's own private group. The path is judged as it resolves (links
// followed); of a path that does not exist yet, the folders that exist above
// it.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FolderTrust {
  std::vector<uid_t> users;    // who may own and write the folders
  std::optional<gid_t> group;  // a group whose write access is trusted
};

struct UnsafeFolder {
  enum class Cause {
    Owner,          // id: the folder's owner
    OthersWrite,    // everybody may write to it
    GroupWrite,     // id: the folder's own group, whose members may write to it
    AclUserWrite,   // id: a user that an ACL entry lets write to it
    AclGroupWrite,  // id: a group that an ACL entry lets write to it
  };
  std::string folder;
  Cause cause;
  unsigned id;
  mode_t mode;
  bool has_acl;  // the mode's group bits show the ACL's mask
};

// The first folder from the top of path down that is not safe; nothing when
// all are, or when the path cannot be resolved (it is then no folder a run
// can use either).
std::optional<UnsafeFolder> FindUnsafeFolder(const std::string& path, const FolderTrust& trust);

}  // namespace platform
