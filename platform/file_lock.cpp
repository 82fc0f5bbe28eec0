#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/file_identity.h"

namespace platform {

namespace {

bool TakeLock(int fd, bool wait) {
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

FileLockResult LockFileAtPath(const std::string& path, int flags, mode_t mode, bool wait, FileDescriptor& fd) {
  for (;;) {
    fd = FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, mode));
    if (!fd.Valid()) return (errno == ENOENT && !(flags & O_CREAT)) ? FileLockResult::Missing : FileLockResult::Failed;
    if (!TakeLock(fd.Get(), wait)) {
      const int reason = errno;
      fd = FileDescriptor();
      errno = reason;
      return reason == EWOULDBLOCK ? FileLockResult::Busy : FileLockResult::Failed;
    }
    // Someone may have removed or replaced the file before we locked it:
    // then lock what the name holds now.
    switch (WhatNameHolds(path, fd, !(flags & O_NOFOLLOW))) {
      case NameHolds::TheFile:
        return FileLockResult::Held;
      case NameHolds::Nothing:
      case NameHolds::AnotherFile:
        break;
      case NameHolds::SymbolicLink:
      case NameHolds::NotAFile:
      case NameHolds::Unknown:
        return FileLockResult::Failed;
    }
  }
}

}  // namespace platform
