/*
 * Opens a name with links refused, then checks the opened descriptor itself, so the verdict holds
 * for what was opened even if the name changed meanwhile. The path forms pass AT_FDCWD to the
 * folder-relative forms.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string RegularFileProblemAt(int folder, const std::string& name) {
  struct stat info {};
  // A name that cannot be looked at yields no problem, which leaves the caller to report the
  // open's own error.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(info.st_mode)) return "It is a symbolic link";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "It is not a regular file";
  return {};
}

}  // namespace

std::string RegularFileProblem(const std::string& path) { return RegularFileProblemAt(AT_FDCWD, path); }

FileDescriptor OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string& reason) {
  return OpenRegularFileAt(AT_FDCWD, path, flags, mode, reason);
}

FileDescriptor OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode, std::string& reason) {
  // Without blocking, so that a named pipe in the file's place is refused
  // rather than waited on.
  FileDescriptor file(::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode));
  if (!file.Valid()) {
    const int error = errno;
    // O_NOFOLLOW makes a link fail with a bare error number, so the name is looked at to tell that
    // it was a link, a folder or something else.
    reason = RegularFileProblemAt(folder, name);
    if (reason.empty()) reason = std::strerror(error);
    return file;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    reason = std::strerror(errno);
    return FileDescriptor();
  }
  if (!S_ISREG(info.st_mode)) {
    reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "It is not a regular file";
    return FileDescriptor();
  }
  // O_NONBLOCK was added only for the open; it is cleared again unless the caller asked for it.
  if (!(flags & O_NONBLOCK)) ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  reason.clear();
  return file;
}

}  // namespace platform
