#include "platform/account_access.h"

#include <linux/posix_acl.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

namespace {

bool Grants(unsigned permissions, AccessRights wanted) { return (permissions & wanted & 07) == (wanted & 07); }

// The kernel's walk of an access ACL: the owner's entry, a named user's
// entry, then the groups (the owning group's entry and named groups'
// entries, any of which may grant), then others; the mask limits all but
// the owner's and the others' entries.
bool AclGrants(const FileAccess& file, const AccountIds& account, AccessRights wanted) {
  unsigned mask = 07;
  for (const AclEntry& entry : file.acl)
    if (entry.tag == ACL_MASK) mask = entry.perm;
  const auto member = [&](gid_t gid) {
    return std::find(account.groups.begin(), account.groups.end(), gid) != account.groups.end();
  };
  for (const AclEntry& entry : file.acl)
    if (entry.tag == ACL_USER && entry.id == account.uid) return Grants(entry.perm & mask, wanted);
  bool in_a_group = false;
  for (const AclEntry& entry : file.acl) {
    const bool matches = (entry.tag == ACL_GROUP_OBJ && member(file.group)) ||
                         (entry.tag == ACL_GROUP && member(static_cast<gid_t>(entry.id)));
    if (!matches) continue;
    if (Grants(entry.perm & mask, wanted)) return true;
    in_a_group = true;
  }
  if (in_a_group) return false;
  for (const AclEntry& entry : file.acl)
    if (entry.tag == ACL_OTHER) return Grants(entry.perm, wanted);
  return false;
}

}  // namespace

std::optional<FileAccess> ReadFileAccess(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return FileAccess{info.st_uid, info.st_gid, info.st_mode, ReadAccessAcl(path)};
}

bool AccountMay(const FileAccess& file, const AccountIds& account, AccessRights wanted) {
  if (account.uid == 0) return !(wanted & 01) || S_ISDIR(file.mode) || (file.mode & 0111);
  if (account.uid == file.owner) return Grants((file.mode >> 6) & 07, wanted);
  // The kernel consults the ACL only while its mask (the mode's group bits)
  // grants anything; with an empty mask the mode alone decides.
  if (!file.acl.empty() && (file.mode & 070)) return AclGrants(file, account, wanted);
  if (std::find(account.groups.begin(), account.groups.end(), file.group) != account.groups.end())
    return Grants((file.mode >> 3) & 07, wanted);
  return Grants(file.mode & 07, wanted);
}

}  // namespace platform
