#include "platform/access_acl.h"

#include <endian.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The entries of the access ACL that get reads into a buffer of the given size.
template <typename Get>
std::vector<AclEntry> ReadAcl(const Get& get) {
  std::vector<unsigned char> bytes(1024);
  for (;;) {
    const ssize_t size = get(bytes.data(), bytes.size());
    if (size >= 0) {
      bytes.resize(static_cast<size_t>(size));
      break;
    }
    if (errno != ERANGE) return {};
    bytes.resize(bytes.size() * 4);
  }
  std::vector<AclEntry> entries;
  for (size_t at = sizeof(posix_acl_xattr_header); at + sizeof(posix_acl_xattr_entry) <= bytes.size();
       at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry entry{};
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    entries.push_back({le16toh(entry.e_tag), le16toh(entry.e_perm), le32toh(entry.e_id)});
  }
  return entries;
}

}  // namespace

std::vector<AclEntry> ReadAccessAcl(const std::string& path) {
  return ReadAcl([&](void* bytes, size_t size) {
    return ::lgetxattr(path.c_str(), "system.posix_acl_access", bytes, size);
  });
}

std::vector<AclEntry> ReadAccessAclOf(int folder) {
  // A descriptor opened with O_PATH takes no fgetxattr; its entry in
  // /proc/self/fd leads to the very file it holds.
  const std::string path = "/proc/self/fd/" + std::to_string(folder);
  return ReadAcl([&](void* bytes, size_t size) {
    return ::getxattr(path.c_str(), "system.posix_acl_access", bytes, size);
  });
}

}  // namespace platform
