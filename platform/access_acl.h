#pragma once
// The entries of a file's POSIX access ACL as the kernel keeps them (the
// extended attribute "system.posix_acl_access"): tags and ids of
// <linux/posix_acl.h>, permissions read 4, write 2, execute 1.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};

// The entries of the access ACL of the file at path, a link itself and not
// what it leads to; none when the file has only its mode (or it cannot be
// read).
std::vector<AclEntry> ReadAccessAcl(const std::string& path);
// The same for the open file folder (a descriptor opened with O_PATH too).
std::vector<AclEntry> ReadAccessAclOf(int folder);

}  // namespace platform
