#pragma once
// Who belongs to a group, as the user and group databases say: the users the
// group database lists as its members, and the users whose primary group it
// is. And the other way round, the groups of one account, as a process that
// logs in as it gets them.
#include <sys/types.h>

#include <vector>

namespace platform {

// True when group gid has members and each of them is one of `users`. A
// group without any member is not taken for one: programs that run with
// that group (set-group-id) act for it, and nothing says for whom.
bool GroupHasOnlyMembers(gid_t gid, const std::vector<uid_t>& users);

// The groups of the user uid: the primary group and every group that lists
// the user; only the primary group when the user database has no name for
// uid.
std::vector<gid_t> AccountGroups(uid_t uid, gid_t primary_group);

}  // namespace platform
