#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// What the name holds when it is no regular file; empty when it is one or
// does not exist.
std::string ProblemAt(int folder, const std::string& name, bool follow_links) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(info.st_mode)) return "It is a symbolic link";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "It is not a regular file";
  return {};
}

// An invalid descriptor with errno and reason set.
FileDescriptor Refused(int error, std::string text, std::string& reason) {
  reason = std::move(text);
  errno = error;
  return FileDescriptor();
}

FileDescriptor Open(int folder, const std::string& name, int flags, mode_t mode, bool follow_links,
                    std::string& reason) {
  // Without blocking, so that a named pipe in the file's place is refused
  // rather than waited on, and without making a terminal ours.
  const int guards = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  FileDescriptor file(::openat(folder, name.c_str(), flags | guards, mode));
  if (!file.Valid()) {
    const int error = errno;
    const std::string problem = ProblemAt(folder, name, follow_links);
    return Refused(error, problem.empty() ? std::strerror(error) : problem, reason);
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return Refused(errno, std::strerror(errno), reason);
  if (S_ISDIR(info.st_mode)) return Refused(EISDIR, std::strerror(EISDIR), reason);
  if (!S_ISREG(info.st_mode)) return Refused(EINVAL, "It is not a regular file", reason);
  if (!(flags & O_NONBLOCK) && ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
    return Refused(errno, std::strerror(errno), reason);
  reason.clear();
  return file;
}

}  // namespace

std::string RegularFileProblem(const std::string& path) { return ProblemAt(AT_FDCWD, path, false); }

FileDescriptor OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode, std::string& reason) {
  return Open(folder, name, flags, mode, false, reason);
}

FileDescriptor OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string& reason) {
  return Open(AT_FDCWD, path, flags, mode, false, reason);
}

FileDescriptor OpenRegularFileThroughLinks(const std::string& path, int flags, mode_t mode, std::string& reason) {
  return Open(AT_FDCWD, path, flags, mode, true, reason);
}

}  // namespace platform
