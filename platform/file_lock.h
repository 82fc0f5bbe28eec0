#pragma once
// Advisory locks (flock) on files. A lock is waited for without end only
// where no other user could hold it; elsewhere the wait has a limit. Every
// wait ends once the process received a termination signal
// (platform/termination_signals.h), so that a run asked to stop never waits
// for another holder: a lock free at once is still taken then. A holder
// that removes or replaces the file while we wait for it leaves us holding a
// file that is no longer at the path; so the path helpers open the path again
// until the file they locked is the one the path names.
#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/file_descriptor.h"

namespace platform {

// How long to wait for another holder of a lock.
inline constexpr std::chrono::milliseconds kNoWait(0);
inline constexpr std::chrono::milliseconds kWaitWithoutEnd = std::chrono::milliseconds::max();

enum class FileLockResult {
  Held,     // fd holds the path's file, locked
  Busy,     // another holder kept it for the whole wait
  Missing,  // no such file (only without O_CREAT)
  Failed,   // the file could not be opened or locked; errno tells why (EINTR:
            // a termination signal ended the wait)
};

// Takes the lock `operation` (LOCK_SH or LOCK_EX) on the open file, waiting
// for other holders at most `wait`. False with errno EWOULDBLOCK when another
// holder kept it for the whole wait, EINTR when a termination signal ended
// the wait, or with the system's reason.
bool LockWithin(int fd, int operation, std::chrono::milliseconds wait);

// Opens path with flags (O_CLOEXEC is added) and mode, and locks it
// exclusively, waiting for another holder at most `wait`.
FileLockResult LockFileAtPath(const std::string& path, int flags, mode_t mode, std::chrono::milliseconds wait,
                              FileDescriptor& fd);
// The same for the name relative to the open folder (or AT_FDCWD).
FileLockResult LockFileAt(int folder, const std::string& name, int flags, mode_t mode, std::chrono::milliseconds wait,
                          FileDescriptor& fd);

}  // namespace platform
