#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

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
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd.Get(), &locked) != 0) return FileLockResult::Failed;
    if (::stat(path.c_str(), &named) == 0) {
      if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) return FileLockResult::Held;
    } else if (errno != ENOENT) {
      return FileLockResult::Failed;
    }
  }
}

}  // namespace platform
