/*
 * Compares what a name holds now with a descriptor held open: both are stat'ed, the name with or
 * without following a link, and their device and inode numbers decide.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

NameHolds WhatNameHolds(const std::string& path, const FileDescriptor& file, bool follow_links) {
  return WhatNameHoldsAt(AT_FDCWD, path, file, follow_links);
}

NameHolds WhatNameHoldsAt(int folder, const std::string& name, const FileDescriptor& file, bool follow_links) {
  struct stat held {};
  struct stat named {};
  if (::fstat(file.Get(), &held) != 0) return NameHolds::Unknown;
  if (::fstatat(folder, name.c_str(), &named, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? NameHolds::Nothing : NameHolds::Unknown;
  if (S_ISLNK(named.st_mode)) return NameHolds::SymbolicLink;
  if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) return NameHolds::TheFile;
  // Tested only after identity, so a held folder or pipe still at its name counts as the file.
  if (!S_ISREG(named.st_mode)) return NameHolds::NotAFile;
  return NameHolds::AnotherFile;
}

}  // namespace platform
