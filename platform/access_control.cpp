#include "platform/access_control.h"

#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr const char* kAccessAclName = "system.posix_acl_access";

void AddEntry(std::vector<unsigned char>& acl, uint16_t tag, unsigned perm, uint32_t id) {
  posix_acl_xattr_entry entry{};
  entry.e_tag = htole16(tag);
  entry.e_perm = htole16(static_cast<uint16_t>(perm & 07));
  entry.e_id = htole32(id);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&entry);
  acl.insert(acl.end(), bytes, bytes + sizeof entry);
}

}  // namespace

bool GrantUserAccess(int fd, mode_t mode, uid_t uid, AccessRights rights) {
  // The kernel's form of an access ACL: a version, then the entries in the
  // order of their tags; setting it also sets the mode's permission bits
  // (the group bits show the mask).
  std::vector<unsigned char> acl(sizeof(posix_acl_xattr_header));
  const uint32_t version = htole32(POSIX_ACL_XATTR_VERSION);
  std::memcpy(acl.data(), &version, sizeof version);
  const unsigned group = (mode >> 3) & 07;
  AddEntry(acl, ACL_USER_OBJ, (mode >> 6) & 07, ACL_UNDEFINED_ID);
  AddEntry(acl, ACL_USER, rights, uid);
  AddEntry(acl, ACL_GROUP_OBJ, group, ACL_UNDEFINED_ID);
  AddEntry(acl, ACL_MASK, group | rights, ACL_UNDEFINED_ID);
  AddEntry(acl, ACL_OTHER, mode & 07, ACL_UNDEFINED_ID);
  return ::fsetxattr(fd, kAccessAclName, acl.data(), acl.size(), 0) == 0;
}

bool GrantGroupAccess(int fd, mode_t mode, gid_t gid, AccessRights rights) {
  if (::fchown(fd, static_cast<uid_t>(-1), gid) != 0) return false;
  return ::fchmod(fd, (mode & ~mode_t{070}) | ((rights & 07) << 3)) == 0;
}

}  // namespace platform
