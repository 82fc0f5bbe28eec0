/*
 * Builds the shell commands (chmod, chgrp, setfacl) that would let the database server's account
 * do its part in a folder, or take other users' write access away from it. Each candidate change
 * is first applied to a copy of the folder's FileAccess, and that copy decides whether a grant for
 * the server must be chained after it. Only root or the folder's owner gets any command, since
 * only they can change a folder's mode or ACL.
 */
#include "app/runs/folder_mend.h"

#include <linux/posix_acl.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/common/folder_words.h"
#include "platform/quoted.h"

namespace app {

namespace {

using platform::AclEntry;
using platform::FileAccess;

// Turns the low three bits into setfacl text, for example 5 into "r-x".
std::string PermissionText(unsigned perm) {
  std::string text = "---";
  if (perm & 04) text[0] = 'r';
  if (perm & 02) text[1] = 'w';
  if (perm & 01) text[2] = 'x';
  return text;
}

// setfacl recalculates the mask after each change: the union of the
// entries it limits.
void RecalculateMask(FileAccess& file) {
  // With no group-object, named-user or named-group entry the mask becomes 0; for example,
  // group-object r-x with a user entry rw- gives rwx.
  unsigned mask = 0;
  for (const AclEntry& entry : file.acl)
    if (entry.tag == ACL_GROUP_OBJ || entry.tag == ACL_USER || entry.tag == ACL_GROUP) mask |= entry.perm;
  for (AclEntry& entry : file.acl)
    if (entry.tag == ACL_MASK) entry.perm = static_cast<uint16_t>(mask);
}

FileAccess WithoutWrite(FileAccess file, mode_t bits) {
  // For example, mode 0777 with S_IWOTH becomes 0775.
  file.mode &= ~bits;
  // The ACL's other entry mirrors the mode's other bits, so it loses write too and ServerMay
  // judges the copy consistently.
  if (bits & S_IWOTH)
    for (AclEntry& entry : file.acl)
      if (entry.tag == ACL_OTHER) entry.perm &= ~02;
  return file;
}

FileAccess WithoutEntry(FileAccess file, uint16_t tag, unsigned id) {
  // Drops the named entry as "setfacl -x" would, then recalculates the mask as setfacl does.
  std::erase_if(file.acl, [&](const AclEntry& entry) { return entry.tag == tag && entry.id == id; });
  RecalculateMask(file);
  return file;
}

FileAccess WithGroupObject(FileAccess file, unsigned perm) {
  for (AclEntry& entry : file.acl)
    if (entry.tag == ACL_GROUP_OBJ) entry.perm = static_cast<uint16_t>(perm);
  RecalculateMask(file);
  return file;
}

unsigned GroupObjectPerm(const FileAccess& file) {
  for (const AclEntry& entry : file.acl)
    if (entry.tag == ACL_GROUP_OBJ) return entry.perm;
  // Without an ACL the group bits of the mode stand in, for example 5 for mode 0754.
  return (file.mode >> 3) & 07;
}

bool ServerMay(const FileAccess& file, ServerUse use, const ServerIdentity& server) {
  return platform::AccountMay(file, server.ids, RightsFor(use));
}

std::string AclGrant(const std::string& path, ServerUse use, const ServerIdentity& server) {
  return "setfacl -m u:" + server.name + ":" + GrantedRightsText(use) + " " + platform::Quoted(path);
}

// `first`, followed by the ACL entry for the server when the folder as
// `after` leaves it does not let the server do its part.
std::string ThenGrant(const std::string& first, const std::string& path, const FileAccess& after, ServerUse use,
                      const ServerIdentity& server) {
  if (ServerMay(after, use, server)) return first;
  return first + " && " + AclGrant(path, use, server);
}

}  // namespace

// Changing a folder's mode or ACL needs its owner or root.
bool CanMend(const FileAccess& file, uid_t runner) { return runner == 0 || runner == file.owner; }

std::string GrantCommand(const std::string& path, const FileAccess& file, ServerUse use, const ServerIdentity& server,
                         uid_t runner) {
  const std::string rights = GrantedRightsText(use);
  // The server owns the folder, so its owner bits are enough.
  if (file.owner == server.ids.uid) return "chmod u+" + rights + " " + platform::Quoted(path);
  // Root gives what the server writes or reads to the server's group, which
  // needs no ACLs; a folder it only passes gets an ACL entry, so that the
  // folder keeps its group.
  if (runner == 0 && use != ServerUse::PassThrough && file.acl.empty())
    return "chgrp " + server.group_name + " " + platform::Quoted(path) + " && chmod g+" + rights + " " +
           platform::Quoted(path);
  return AclGrant(path, use, server);
}

std::vector<std::string> UnsafeFolderMends(const platform::UnsafeFolder& unsafe, const FileAccess& file, ServerUse use,
                                           const ServerIdentity& server, uid_t runner,
                                           const std::function<bool(gid_t)>& trusted_group) {
  using Cause = platform::UnsafeFolder::Cause;
  // Owner causes and folders that could not be checked get no command here, nor does a runner who
  // cannot change the folder; that is an empty result.
  if (unsafe.cause == Cause::Owner || unsafe.cause == Cause::LinkOwner || unsafe.cause == Cause::CannotCheck ||
      !CanMend(file, runner))
    return {};
  const std::string& path = unsafe.folder;
  const std::string folder = platform::Quoted(path);
  const bool root = runner == 0;
  const bool plain = file.acl.empty();
  std::vector<std::string> mends;
  switch (unsafe.cause) {
    // Already returned above; listed only to cover every cause.
    case Cause::Owner:
    case Cause::LinkOwner:
    case Cause::CannotCheck:
      break;
    case Cause::OthersWrite: {
      // Group write goes too only without an ACL and for a group that is not trusted; for example,
      // mode 0777 with an untrusted group gives "chmod go-w".
      const bool group_too = plain && (file.mode & S_IWGRP) && !trusted_group(file.group);
      const FileAccess after = WithoutWrite(file, group_too ? S_IWGRP | S_IWOTH : S_IWOTH);
      const std::string take = std::string("chmod ") + (group_too ? "go-w " : "o-w ") + folder;
      // Root hands a plain folder to the server's group and grants the group's rights in the same
      // chmod that takes write from others.
      if (!ServerMay(after, use, server) && root && plain)
        mends.push_back("chgrp " + server.group_name + " " + folder + " && chmod g+" + GrantedRightsText(use) +
                        ",o-w " + folder);
      else
        mends.push_back(ThenGrant(take, path, after, use, server));
      break;
    }
    case Cause::GroupWrite:
      if (!plain) {
        // For example, a group object of rwx becomes r-x, giving "setfacl -m g::r-x".
        const unsigned perm = GroupObjectPerm(file) & ~02u;
        const FileAccess after = WithGroupObject(file, perm);
        std::string command = "setfacl -m g::" + PermissionText(perm);
        // The server's entry joins the same setfacl call when the narrowed group object would shut
        // it out.
        if (!ServerMay(after, use, server)) command += ",u:" + server.name + ":" + GrantedRightsText(use);
        mends.push_back(command + " " + folder);
      } else if (root) {
        FileAccess after = file;
        // Root hands the group write to the server's group instead of removing it.
        after.group = server.group;
        std::string command = "chgrp " + server.group_name + " " + folder;
        if (!ServerMay(after, use, server)) command += " && chmod g+" + GrantedRightsText(use) + " " + folder;
        mends.push_back(command);
      } else {
        mends.push_back(ThenGrant("chmod g-w " + folder, path, WithoutWrite(file, S_IWGRP), use, server));
      }
      break;
    case Cause::AclUserWrite:
    case Cause::AclGroupWrite: {
      const bool user = unsafe.cause == Cause::AclUserWrite;
      // The entry is removed from the copy first, to see whether the server keeps its rights
      // without it.
      const FileAccess after = WithoutEntry(file, user ? ACL_USER : ACL_GROUP, unsafe.id);
      const std::string name = user ? UserName(unsafe.id) : GroupName(unsafe.id);
      mends.push_back(
          ThenGrant("setfacl -x " + std::string(user ? "u:" : "g:") + name + " " + folder, path, after, use, server));
      break;
    }
  }
  // The sticky bit keeps everybody from renaming or removing what is not
  // theirs, and changes nobody's rights.
  if (ServerMay(file, use, server)) mends.push_back("chmod +t " + folder);
  return mends;
}

}  // namespace app
