#pragma once
// Whether other users could rearrange a folder: rename, remove or replace
// the entries in it, and so decide what a name in it means (the stance of
// sshd's StrictModes). A folder is safe when it and every folder above it
// belong to a trusted user, and no other user may write to it, neither
// through its mode nor through an entry of its access ACL, unless it is
// sticky (then nobody else may rename or remove what is not theirs). Write
// access of the trusted group counts as trusted, and so does that of a group
// whose members are all trusted users (platform/group_members.h), such as a
// user's own private group.
//
// A path is walked from "/" one name at a time, as the system resolves it,
// and every folder it enters is judged on entering, before any name in it is
// looked up. A symbolic link is followed only when it belongs to a trusted
// user (the folder that holds it has passed already); its target is then
// walked the same way. The walk yields the path it resolved, absolute and
// without links, "." or "..": what was judged is what that path names, since
// no other user can change any name on it. Of a path that does not exist
// yet, the folders that exist are judged and the missing names follow them.
//
// The walk goes from descriptor to descriptor (openat without following, then
// fstat), so what it judged is what it holds: the deepest folder of the path
// stays open, and whoever makes what is missing makes it relative to that
// descriptor. The server and other programs open a path by its name, so a
// path is confirmed before it is handed on: each folder on it must still be
// the one judged (device and inode).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace platform {

struct FolderTrust {
  std::vector<uid_t> users;    // who may own and write the folders
  std::optional<gid_t> group;  // a group whose write access is trusted
};

struct UnsafeFolder {
  enum class Cause {
    Owner,          // id: the folder's owner
    OthersWrite,    // everybody may write to it
    GroupWrite,     // id: the folder's own group, whose members may write to it
    AclUserWrite,   // id: a user that an ACL entry lets write to it
    AclGroupWrite,  // id: a group that an ACL entry lets write to it
    LinkOwner,      // folder is a symbolic link; id: its owner
    CannotCheck,    // folder could not be looked at; id: the system's error number
  };
  std::string folder;
  Cause cause;
  unsigned id;
  mode_t mode;
  bool has_acl;  // the mode's group bits show the ACL's mask
};

struct FolderIdentity {
  dev_t device;
  ino_t inode;
};

struct JudgedPath {
  // The path as resolved: absolute, without links, "." or "..", and with no
  // doubled or trailing "/"; empty when unsafe is set.
  std::string path;
  // The deepest folder of the path that exists, open as it was judged (with
  // O_PATH; openat with "." opens it for reading): the path itself when it is
  // an existing folder. Invalid when unsafe is set.
  FileDescriptor folder;
  // The path of that folder, and the names below it that do not exist yet
  // (none when the path exists).
  std::string folder_path;
  std::vector<std::string> missing;
  // Each folder from "/" down to `folder` as it was judged.
  std::vector<FolderIdentity> folders;
  // The first folder or link on the way that other users could change, or
  // the name at which the walk could not go on (no permission to look, a
  // link loop or more than 40 links, a file where a folder must be).
  std::optional<UnsafeFolder> unsafe;
};

// Walks path (a relative one from the working folder) as described above.
// The last name may be any kind of file; every name before it must be a
// folder or a link to one.
JudgedPath JudgePath(const std::string& path, const FolderTrust& trust);

// True when folder_path, an absolute path without links, "." or "..", leads
// name by name through exactly the folders given ("/" first), none of them a
// link; false with errno (ESTALE when another folder has a name now).
bool PathLeadsTo(const std::string& folder_path, const std::vector<FolderIdentity>& folders);

// Judges the one file or folder at path (not followed when it is a link) as
// the walk judges a folder it enters; the sticky bit counts for a folder
// only. Nothing when it is safe.
std::optional<UnsafeFolder> JudgeEntry(const std::string& path, const FolderTrust& trust);

}  // namespace platform
