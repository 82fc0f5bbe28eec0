#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string RegularFileProblem(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (S_ISLNK(info.st_mode)) return "It is a symbolic link";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "It is not a regular file";
  return {};
}

FileDescriptor OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string& reason) {
  // Without blocking, so that a named pipe in the file's place is refused
  // rather than waited on.
  FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode));
  if (!file.Valid()) {
    const int error = errno;
    reason = RegularFileProblem(path);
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
  if (!(flags & O_NONBLOCK)) ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  reason.clear();
  return file;
}

}  // namespace platform
