#include "platform/folder_safety.h"

#include <linux/posix_acl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/access_acl.h"
#include "platform/group_members.h"

namespace platform {

namespace {

constexpr unsigned kWrite = 02;

std::optional<UnsafeFolder> Judge(const std::string& folder, const struct stat& info, const FolderTrust& trust) {
  const auto trusted_user = [&](uid_t uid) {
    return std::find(trust.users.begin(), trust.users.end(), uid) != trust.users.end();
  };
  // A group whose members are all trusted users is as good as they are.
  const auto trusted_group = [&](gid_t gid) {
    return (trust.group && *trust.group == gid) || GroupHasOnlyMembers(gid, trust.users);
  };
  const auto unsafe = [&](UnsafeFolder::Cause cause, unsigned id, bool has_acl) {
    return UnsafeFolder{folder, cause, id, info.st_mode & 07777, has_acl};
  };
  if (!trusted_user(info.st_uid)) return unsafe(UnsafeFolder::Cause::Owner, info.st_uid, false);
  if (info.st_mode & S_ISVTX) return std::nullopt;
  if (info.st_mode & S_IWOTH) return unsafe(UnsafeFolder::Cause::OthersWrite, 0, false);
  const std::vector<AclEntry> acl = ReadAccessAcl(folder);
  if (acl.empty()) {
    if ((info.st_mode & S_IWGRP) && !trusted_group(info.st_gid))
      return unsafe(UnsafeFolder::Cause::GroupWrite, info.st_gid, false);
    return std::nullopt;
  }
  unsigned mask = 07;
  for (const AclEntry& entry : acl)
    if (entry.tag == ACL_MASK) mask = entry.perm;
  for (const AclEntry& entry : acl) {
    if (!(entry.perm & mask & kWrite)) continue;
    if (entry.tag == ACL_USER && !trusted_user(entry.id))
      return unsafe(UnsafeFolder::Cause::AclUserWrite, entry.id, true);
    if (entry.tag == ACL_GROUP && !trusted_group(entry.id))
      return unsafe(UnsafeFolder::Cause::AclGroupWrite, entry.id, true);
    if (entry.tag == ACL_GROUP_OBJ && !trusted_group(info.st_gid))
      return unsafe(UnsafeFolder::Cause::GroupWrite, info.st_gid, true);
  }
  return std::nullopt;
}

}  // namespace

std::optional<UnsafeFolder> FindUnsafeFolder(const std::string& path, const FolderTrust& trust) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
  if (error) return std::nullopt;
  std::filesystem::path folder;
  for (const std::filesystem::path& part : resolved) {
    if (part.empty()) continue;
    folder /= part;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) break;
    if (std::optional<UnsafeFolder> problem = Judge(folder.string(), info, trust)) return problem;
  }
  return std::nullopt;
}

}  // namespace platform
