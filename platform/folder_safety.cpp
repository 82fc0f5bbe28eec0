/*
 * Judges folders against a set of trusted users, and walks a path from "/" so that each folder is
 * judged before any name in it is looked up. Judge applies the owner, sticky, mode and ACL rules
 * to one held descriptor. PathWalk keeps a queue of names still to walk, the names entered, the
 * descriptors held and their device and inode numbers, and splices a followed link's target into
 * that queue. PathLeadsTo later re-opens a resolved folder path to confirm it still passes through
 * the same folders.
 */
#include "platform/folder_safety.h"

#include <fcntl.h>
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

// O_PATH opens without reading, and O_NOFOLLOW makes a link open as itself, so fstat sees the link
// and readlinkat reads it through the descriptor.
constexpr int kHold = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The folder (held open as descriptor `held`) with what fstat said of it.
std::optional<UnsafeFolder> Judge(const std::string& folder, int held, const struct stat& info,
                                  const FolderTrust& trust) {
  const auto trusted_user = [&](uid_t uid) {
    return std::find(trust.users.begin(), trust.users.end(), uid) != trust.users.end();
  };
  // A group whose members are all trusted users is as good as they are.
  const auto trusted_group = [&](gid_t gid) {
    // The explicit trusted group is tested first; the database lookup runs only when it does not
    // match.
    return (trust.group && *trust.group == gid) || GroupHasOnlyMembers(gid, trust.users);
  };
  const auto unsafe = [&](UnsafeFolder::Cause cause, unsigned id, bool has_acl) {
    return UnsafeFolder{folder, cause, id, info.st_mode & 07777, has_acl};
  };
  // Owner first, because even a sticky folder lets its owner rename or remove anything in it.
  if (!trusted_user(info.st_uid)) return unsafe(UnsafeFolder::Cause::Owner, info.st_uid, false);
  // A sticky folder passes without any look at write access; for anything else the sticky bit is
  // ignored.
  if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) return std::nullopt;
  // With or without an ACL, the mode's other bits carry everybody's access, so one test covers
  // both.
  if (info.st_mode & S_IWOTH) return unsafe(UnsafeFolder::Cause::OthersWrite, 0, false);
  const std::vector<AclEntry> acl = ReadAccessAclOf(held);
  if (acl.empty()) {
    if ((info.st_mode & S_IWGRP) && !trusted_group(info.st_gid))
      return unsafe(UnsafeFolder::Cause::GroupWrite, info.st_gid, false);
    return std::nullopt;
  }
  // A missing mask entry masks nothing; with a mask of 05, a named user's 07 becomes 05 & 02 = 0,
  // so that entry is skipped.
  unsigned mask = 07;
  for (const AclEntry& entry : acl)
    if (entry.tag == ACL_MASK) mask = entry.perm;
  // Only named users, named groups and the owning group are looked at: the owner is already
  // trusted and everybody came from the mode.
  for (const AclEntry& entry : acl) {
    if (!(entry.perm & mask & kWrite)) continue;
    if (entry.tag == ACL_USER && !trusted_user(entry.id))
      return unsafe(UnsafeFolder::Cause::AclUserWrite, entry.id, true);
    if (entry.tag == ACL_GROUP && !trusted_group(entry.id))
      return unsafe(UnsafeFolder::Cause::AclGroupWrite, entry.id, true);
    // With an ACL the mode's group bits show the mask, so the owning group's write comes from its
    // own entry.
    if (entry.tag == ACL_GROUP_OBJ && !trusted_group(info.st_gid))
      return unsafe(UnsafeFolder::Cause::GroupWrite, info.st_gid, true);
  }
  return std::nullopt;
}

// The walk of one path: `walked` holds the names of the folders entered so
// far (each judged, none a link) and `held` those folders open, "/" first;
// `missing` the names after the first that does not exist, `todo` the names
// still to walk. A last name that is no folder ends `walked` without being
// held.
class PathWalk {
 public:
  // A relative path is made absolute from the working folder, so every walk starts at "/"; failing
  // that, it is refused at "." with the error number.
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
    if (!unsafe_) EnterRoot();
    while (!unsafe_ && !todo_.empty()) {
      const std::string name = std::move(todo_.front());
      todo_.pop_front();
      Step(name);
    }
    JudgedPath judged;
    if (unsafe_) {
      judged.unsafe = unsafe_;
      return judged;
    }
    // The folders held, then a last name that is no folder, then what is missing.
    const std::size_t folders = held_.size() - 1;
    std::string folder_path;
    for (std::size_t at = 0; at < folders; ++at) folder_path += "/" + walked_[at];
    std::string resolved = folder_path;
    for (std::size_t at = folders; at < walked_.size(); ++at) resolved += "/" + walked_[at];
    for (const std::string& name : missing_) resolved += "/" + name;
    judged.path = resolved.empty() ? "/" : resolved;
    judged.folder_path = folder_path.empty() ? "/" : folder_path;
    judged.missing = missing_;
    judged.folders = identities_;
    judged.folder = std::move(held_.back());
    return judged;
  }

 private:
  // Puts the names of path in front of those still to walk; an absolute
  // path starts again at "/".
  void Push(const std::string& path) {
    std::deque<std::string> names;
    for (std::size_t at = 0; at < path.size();) {
      // Empty names from doubled or trailing slashes are dropped: "a//b/" gives "a" and "b".
      const std::size_t end = std::min(path.find('/', at), path.size());
      if (end > at) names.push_back(path.substr(at, end - at));
      at = end + 1;
    }
    // Inserting at the front makes a link's target walked before the names that followed the link.
    todo_.insert(todo_.begin(), names.begin(), names.end());
    if (path.starts_with("/")) {
      walked_.clear();
      missing_.clear();
      held_.clear();
      identities_.clear();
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

  // Enters "/", judging it.
  void EnterRoot() {
    FileDescriptor root(::open("/", kHold | O_DIRECTORY));
    struct stat info {};
    if (!root.Valid() || ::fstat(root.Get(), &info) != 0) {
      unsafe_ = Refusal("/", UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(errno));
      return;
    }
    unsafe_ = Judge("/", root.Get(), info, trust_);
    Hold(std::move(root), info);
  }

  void Hold(FileDescriptor folder, const struct stat& info) {
    held_.push_back(std::move(folder));
    identities_.push_back({info.st_dev, info.st_ino});
  }

  void Step(const std::string& name) {
    if (name == ".") return;
    // ".." first cancels a missing name, otherwise leaves the deepest folder; at "/" it stays
    // there, as the system does.
    if (name == "..") {
      if (!missing_.empty()) {
        missing_.pop_back();
      } else if (!walked_.empty()) {
        walked_.pop_back();
        held_.pop_back();
        identities_.pop_back();
      }
      return;
    }
    // Once a name is missing, nothing below it is looked up; later names are only recorded.
    if (!missing_.empty()) {
      missing_.push_back(name);
      return;
    }
    const std::string at = Here(name);
    FileDescriptor found(::openat(held_.back().Get(), name.c_str(), kHold));
    struct stat info {};
    if (!found.Valid() || ::fstat(found.Get(), &info) != 0) {
      // errno comes from whichever of openat or fstat failed; any error other than ENOENT stops
      // the walk.
      if (errno == ENOENT)
        missing_.push_back(name);
      else
        unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(errno));
      return;
    }
    if (S_ISLNK(info.st_mode)) {
      Follow(at, found, info);
    } else if (S_ISDIR(info.st_mode)) {
      unsafe_ = Judge(at, found.Get(), info, trust_);
      walked_.push_back(name);
      Hold(std::move(found), info);
    } else if (!todo_.empty()) {
      // A non-folder may only be the last name; with names still to walk it is refused as ENOTDIR.
      unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, ENOTDIR);
    } else {
      walked_.push_back(name);
    }
  }

  void Follow(const std::string& at, const FileDescriptor& link, const struct stat& info) {
    // The folder holding the link has passed already, so only the link's owner remains to be
    // trusted.
    if (!Trusted(info.st_uid)) {
      unsafe_ = Refusal(at, UnsafeFolder::Cause::LinkOwner, info.st_uid);
      return;
    }
    if (++links_ > kMostLinks) {
      unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, ELOOP);
      return;
    }
    std::vector<char> buffer(PATH_MAX);
    // An empty name makes readlinkat read the link that the O_PATH descriptor itself holds.
    const ssize_t length = ::readlinkat(link.Get(), "", buffer.data(), buffer.size());
    if (length <= 0) {
      // A link to nothing leads nowhere, as the system sees it.
      unsafe_ = Refusal(at, UnsafeFolder::Cause::CannotCheck, length < 0 ? static_cast<unsigned>(errno) : ENOENT);
      return;
    }
    const std::string target(buffer.data(), static_cast<std::size_t>(length));
    // A relative target is walked from the folder holding the link, as walked_ is unchanged:
    // "../y" leaves that folder, then enters "y".
    Push(target);
    if (target.starts_with("/")) EnterRoot();
  }

  // As many links as the system follows in one path.
  static constexpr int kMostLinks = 40;

  const FolderTrust& trust_;
  std::deque<std::string> todo_;
  std::vector<std::string> walked_;
  std::vector<FileDescriptor> held_;
  std::vector<FolderIdentity> identities_;
  std::vector<std::string> missing_;
  int links_ = 0;
  std::optional<UnsafeFolder> unsafe_;
};

}  // namespace

JudgedPath JudgePath(const std::string& path, const FolderTrust& trust) { return PathWalk(path, trust).Walk(); }

bool PathLeadsTo(const std::string& folder_path, const std::vector<FolderIdentity>& folders) {
  std::vector<std::string> names;
  // Splitting starts after the leading "/" and keeps the empty name between doubled slashes; "/"
  // alone gives no names and needs one identity.
  for (std::size_t at = 1; at < folder_path.size();) {
    const std::size_t end = std::min(folder_path.find('/', at), folder_path.size());
    names.push_back(folder_path.substr(at, end - at));
    at = end + 1;
  }
  if (names.size() + 1 != folders.size()) {
    errno = ESTALE;
    return false;
  }
  FileDescriptor folder(::open("/", kHold | O_DIRECTORY));
  for (std::size_t at = 0;; ++at) {
    struct stat info {};
    if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0) return false;
    // A link now standing at a name opens as itself and fails the folder test, giving ESTALE.
    if (!S_ISDIR(info.st_mode) || info.st_dev != folders[at].device || info.st_ino != folders[at].inode) {
      errno = ESTALE;
      return false;
    }
    if (at == names.size()) return true;
    folder = FileDescriptor(::openat(folder.Get(), names[at].c_str(), kHold));
  }
}

std::optional<UnsafeFolder> JudgeEntry(const std::string& path, const FolderTrust& trust) {
  // Without O_DIRECTORY any kind of entry opens, and a link is judged as itself.
  const FileDescriptor held(::open(path.c_str(), kHold));
  struct stat info {};
  if (!held.Valid() || ::fstat(held.Get(), &info) != 0)
    return UnsafeFolder{path, UnsafeFolder::Cause::CannotCheck, static_cast<unsigned>(errno), 0, false};
  return Judge(path, held.Get(), info, trust);
}
}  // namespace platform
