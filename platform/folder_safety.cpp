#include "platform/folder_safety.h"

#include <limits.h>
#include <linux/posix_acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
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
  if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) return std::nullopt;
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

// The walk of one path: `walked` holds the folders entered so far (each
// judged, none a link), `missing` the names after the first that does not
// exist, `todo` the names still to walk.
class PathWalk {
 public:
  PathWalk(const std::string& path, const FolderTrust& trust) : trust_(trust) {
    if (path.starts_with("/")) {
      Push(path);
      return;
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
      unsafe_ = Refusal(".", UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(error.value()));
    else
      Push(current.string() + "/" + path);
  }

  JudgedPath Walk() {
    if (!unsafe_) Enter("/");
    while (!unsafe_ && !todo_.empty()) {
      const std::string name = std::move(todo_.front());
      todo_.pop_front();
      Step(name);
    }
    if (unsafe_) return {{}, unsafe_};
    std::string resolved;
    for (const std::string& name : walked_) resolved += "/" + name;
    for (const std::string& name : missing_) resolved += "/" + name;
    return {resolved.empty() ? "/" : resolved, std::nullopt};
  }

 private:
  // Puts the names of path in front of those still to walk; an absolute
  // path starts again at "/".
  void Push(const std::string& path) {
    std::deque<std::string> names;
    for (std::size_t at = 0; at < path.size();) {
      const std::size_t end = std::min(path.find('/', at), path.size());
      if (end > at) names.push_back(path.substr(at, end - at));
      at = end + 1;
    }
    todo_.insert(todo_.begin(), names.begin(), names.end());
    if (path.starts_with("/")) {
      walked_.clear();
      missing_.clear();
    }
  }

  std::string Here(const std::string& name) const {
    std::string here;
    for (const std::string& folder : walked_) here += "/" + folder;
    return here + "/" + name;
  }

  UnsafeFolder Refusal(const std::string& at, UnsafeFolder::Cause cause, unsigned id) const {
    return UnsafeFolder{at, cause, id, 0, false};
  }

  bool Trusted(uid_t uid) const { return std::find(trust_.users.begin(), trust_.users.end(), uid) != trust_.users.end(); }

  // Judges the folder at path, which the walk enters.
  void Enter(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      unsafe_ = Refusal(path, UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(errno));
      return;
    }
    unsafe_ = Judge(path, info, trust_);
  }

  void Step(const std::string& name) {
    if (name == ".") return;
    if (name == "..") {
      if (!missing_.empty())
        missing_.pop_back();
      else if (!walked_.empty())
        walked_.pop_back();
      return;
    }
    if (!missing_.empty()) {
      missing_.push_back(name);
      return;
    }
    const std::string at = Here(name);
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT)
        missing_.push_back(name);
      else
        unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(errno));
      return;
    }
    if (S_ISLNK(info.st_mode)) {
      Follow(at, info);
    } else if (S_ISDIR(info.st_mode)) {
      unsafe_ = Judge(at, info, trust_);
      walked_.push_back(name);
    } else if (!todo_.empty()) {
      unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, ENOTDIR);
    } else {
      walked_.push_back(name);
    }
  }

  void Follow(const std::string& at, const struct stat& info) {
    if (!Trusted(info.st_uid)) {
      unsafe_ = Refusal(at, UnsafeFolder::Cause::LinkOwner, info.st_uid);
      return;
    }
    if (++links_ > kMostLinks) {
      unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, ELOOP);
      return;
    }
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = ::readlink(at.c_str(), buffer.data(), buffer.size());
    if (length <= 0) {
      // A link to nothing leads nowhere, as the system sees it.
      unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, length < 0 ? static_cast<unsigned>(errno) : ENOENT);
      return;
    }
    const std::string target(buffer.data(), static_cast<std::size_t>(length));
    Push(target);
    if (target.starts_with("/")) Enter("/");
  }

  // As many links as the system follows in one path.
  static constexpr int kMostLinks = 40;

  const FolderTrust& trust_;
  std::deque<std::string> todo_;
  std::vector<std::string> walked_;
  std::vector<std::string> missing_;
  int links_ = 0;
  std::optional<UnsafeFolder> unsafe_;
};

}  // namespace

JudgedPath JudgePath(const std::string& path, const FolderTrust& trust) { return PathWalk(path, trust).Walk(); }

std::optional<UnsafeFolder> JudgeEntry(const std::string& path, const FolderTrust& trust) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return UnsafeFolder{path, UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(errno), 0, false};
  return Judge(path, info, trust);
}

}  // namespace platform
