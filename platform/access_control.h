#pragma once
// Access of one more account to a file or folder that this process owns, in
// addition to the permission bits of its owner, group and others: an entry of
// the file's access ACL for that user where the file system keeps ACLs, or
// else the file's group. Both act on an open descriptor, so they reach the
// very file that was opened or made.
#include <sys/types.h>

namespace platform {

// Permissions as in a mode's group or others bits: read 4, write 2, execute 1.
using AccessRights = unsigned;

// Sets the permissions of the open file to mode (owner, group and others)
// and gives the user uid `rights` through an ACL entry, with a mask that
// lets exactly the owning group's and that user's rights through. False,
// with errno set and the file unchanged, when the file system keeps no ACLs.
bool GrantUserAccess(int fd, mode_t mode, uid_t uid, AccessRights rights);

// Gives the file to group gid and sets its permissions to mode with the group
// bits replaced by `rights`. False, with errno set, when this process may not
// give the file to that group (it is neither root nor one of its members).
bool GrantGroupAccess(int fd, mode_t mode, gid_t gid, AccessRights rights);

}  // namespace platform
