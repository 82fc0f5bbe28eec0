#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/file_identity.h"
#include "platform/termination_signals.h"

namespace platform {

namespace {

// The longest pause between two tries of a lock that is held, while waiting.
constexpr std::chrono::milliseconds kLongestPause(50);

}  // namespace

bool LockWithin(int fd, int operation, std::chrono::milliseconds wait) {
  // Tries again and again rather than blocking in flock: the termination
  // signals are taken by a thread of their own, so no signal would end a
  // blocked call.
  const auto start = std::chrono::steady_clock::now();
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (ReceivedTerminationSignal() != 0) {
      errno = EINTR;
      return false;
    }
    if (wait != kWaitWithoutEnd && std::chrono::steady_clock::now() - start >= wait) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
}

FileLockResult LockFileAtPath(const std::string& path, int flags, mode_t mode, std::chrono::milliseconds wait,
                              FileDescriptor& fd) {
  return LockFileAt(AT_FDCWD, path, flags, mode, wait, fd);
}

FileLockResult LockFileAt(int folder, const std::string& name, int flags, mode_t mode, std::chrono::milliseconds wait,
                          FileDescriptor& fd) {
  for (;;) {
    fd = FileDescriptor(::openat(folder, name.c_str(), flags | O_CLOEXEC, mode));
    if (!fd.Valid()) return (errno == ENOENT && !(flags & O_CREAT)) ? FileLockResult::Missing : FileLockResult::Failed;
    if (!LockWithin(fd.Get(), LOCK_EX, wait)) {
      const int reason = errno;
      fd = FileDescriptor();
      errno = reason;
      return reason == EWOULDBLOCK ? FileLockResult::Busy : FileLockResult::Failed;
    }
    // Someone may have removed or replaced the file before we locked it:
    // then lock what the name holds now.
    switch (WhatNameHoldsAt(folder, name, fd, !(flags & O_NOFOLLOW))) {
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
