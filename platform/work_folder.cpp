#include "platform/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/file_identity.h"
#include "platform/temporary_name.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;

enum class Lock { Held, Busy, Gone, Failed };

// True when name in folder still holds the open folder; else false with
// errno: ENOENT when nothing has the name, ESTALE when something else has it.
bool StillNamed(int folder, const std::string& name, const FileDescriptor& held) {
  switch (WhatNameHoldsAt(folder, name, held)) {
    case NameHolds::TheFile:
      return true;
    case NameHolds::Unknown:
      return false;
    case NameHolds::Nothing:
      errno = ENOENT;
      return false;
    case NameHolds::SymbolicLink:
    case NameHolds::NotAFile:
    case NameHolds::AnotherFile:
      break;
  }
  errno = ESTALE;
  return false;
}

// Opens the folder name in folder, never through a link, and locks it
// without waiting. Held only while the name still holds that very folder;
// Gone when nothing, or something else, has the name now.
Lock LockFolder(int parent, const std::string& name, FileDescriptor& folder) {
  folder = FileDescriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.Valid()) return errno == ENOENT ? Lock::Gone : Lock::Failed;
  if (::flock(folder.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    folder = FileDescriptor();
    errno = reason;
    return reason == EWOULDBLOCK ? Lock::Busy : Lock::Failed;
  }
  if (StillNamed(parent, name, folder)) return Lock::Held;
  return errno == ENOENT || errno == ESTALE ? Lock::Gone : Lock::Failed;
}

// Opens the folder name in folder for reading, without following a link and
// without crossing into another mount (a bind mount of the same filesystem
// included): EXDEV for a mount point.
FileDescriptor OpenFolderBelow(int folder, const std::string& name) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
  const long opened = ::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
  if (opened >= 0 || errno != ENOSYS) return FileDescriptor(static_cast<int>(opened));
  return FileDescriptor(::openat(folder, name.c_str(), how.flags));
}

// Removes everything in the open folder, which lies on device: links as
// links, folders through their own descriptors; a folder on another device
// or mount stays with everything in it. False, with the first reason in
// errno, when something stays.
bool EmptyFolder(const FileDescriptor& folder, dev_t device) {
  const int copy = ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(copy), ::closedir);
  if (!entries) {
    ::close(copy);
    return false;
  }
  ::rewinddir(entries.get());
  int reason = 0;
  const auto stays = [&reason] {
    if (reason == 0) reason = errno;
  };
  errno = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) stays();
      continue;
    }
    if (!S_ISDIR(info.st_mode)) {
      if (::unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) stays();
      continue;
    }
    if (info.st_dev != device) {
      errno = EXDEV;
      stays();
      continue;
    }
    const FileDescriptor inner = OpenFolderBelow(folder.Get(), name);
    struct stat opened {};
    if (!inner.Valid() || ::fstat(inner.Get(), &opened) != 0) {
      stays();
      continue;
    }
    if (opened.st_dev != device || opened.st_ino != info.st_ino) {
      errno = EXDEV;
      stays();
      continue;
    }
    if (!EmptyFolder(inner, device)) {
      stays();
      continue;
    }
    if (::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) != 0) stays();
  }
  errno = reason;
  return reason == 0;
}

// Removes the open folder, which name in parent holds, with everything in it.
bool RemoveHeldFolder(int parent, const std::string& name, const FileDescriptor& folder) {
  struct stat info {};
  if (::fstat(folder.Get(), &info) != 0) return false;
  if (!EmptyFolder(folder, info.st_dev)) return false;
  // Only the very folder emptied goes.
  return StillNamed(parent, name, folder) && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

WorkFolder::WorkFolder(const std::string& path) : WorkFolder(AT_FDCWD, path) {}

WorkFolder::WorkFolder(int parent, const std::string& path) {
  if (parent != AT_FDCWD) {
    parent_ = FileDescriptor(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
    if (!parent_.Valid()) return;
  }
  const bool random = path.ends_with(kRandomSuffix);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = random ? WithRandomSuffix(path) : path;
    const std::string name = parent_.Valid() ? std::filesystem::path(candidate).filename().string() : candidate;
    if (::mkdirat(Parent(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST && random) continue;
      return;
    }
    // A sweep may take and remove the empty folder before it is locked:
    // then it is made anew.
    const Lock locked = LockFolder(Parent(), name, folder_);
    if (locked == Lock::Held) {
      path_ = candidate;
      name_ = name;
      return;
    }
    const int reason = errno;
    folder_ = FileDescriptor();
    if (locked == Lock::Failed) {
      ::unlinkat(Parent(), name.c_str(), AT_REMOVEDIR);
      errno = reason;
      return;
    }
  }
  errno = EEXIST;
}

WorkFolder::~WorkFolder() {
  if (Valid()) Remove();
}

int WorkFolder::Parent() const { return parent_.Valid() ? parent_.Get() : AT_FDCWD; }

bool WorkFolder::Remove() {
  const bool removed = RemoveHeldFolder(Parent(), name_, folder_);
  const int reason = errno;
  folder_ = FileDescriptor();
  errno = reason;
  return removed;
}

bool RemoveFolderTree(const std::string& path) {
  const FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return folder.Valid() && RemoveHeldFolder(AT_FDCWD, path, folder);
}

void RemoveAbandonedWorkFolders(const std::string& folder, std::string_view marker,
                                const std::function<bool(std::string_view stem)>& stem_is_ours) {
  ForEachTemporaryName(folder, marker, stem_is_ours, [](const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
    FileDescriptor held;
    if (LockFolder(AT_FDCWD, path, held) == Lock::Held) RemoveHeldFolder(AT_FDCWD, path, held);
  });
}

}  // namespace platform
