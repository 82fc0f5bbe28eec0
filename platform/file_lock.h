#pragma once
// An exclusive advisory lock (flock) on the file that a path names. A holder
// that removes or replaces the file while we wait for it leaves us holding a
// file that is no longer at the path; so the helper opens the path again
// until the file it locked is the one the path names.
#include <sys/types.h>

#include <string>

#include "platform/file_descriptor.h"

namespace platform {

enum class FileLockResult {
  Held,     // fd holds the path's file, locked
  Busy,     // another holder has it (only when not waiting)
  Missing,  // no such file (only without O_CREAT)
  Failed,   // the file could not be opened or locked; errno tells why
};

// Opens path with flags (O_CLOEXEC is added) and mode, and locks it, waiting
// for another holder when wait is true.
FileLockResult LockFileAtPath(const std::string& path, int flags, mode_t mode, bool wait, FileDescriptor& fd);
// The same for the name relative to the open folder (or AT_FDCWD).
FileLockResult LockFileAt(int folder, const std::string& name, int flags, mode_t mode, bool wait, FileDescriptor& fd);

}  // namespace platform
