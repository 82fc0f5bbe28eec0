#pragma once
// Opening a file that a user names (a backup, a compressed backup, a work
// file, the settings file, a log) only when it is a regular file: never a
// folder, pipe or device that someone put in its place, and never waiting
// for one, so that every such open ends at once. One path for all of them.
#include <sys/types.h>

#include <string>

#include "platform/file_descriptor.h"

namespace platform {

// Opens name relative to the open folder (AT_FDCWD: the working folder, or
// an absolute name) with flags and mode, never through a symbolic link at
// the name and only when it is a regular file. O_NOFOLLOW, O_NOCTTY and
// O_CLOEXEC are added; the open does not block (a named pipe without a
// writer is opened at once and refused), and the descriptor blocks as usual
// afterwards unless flags ask for O_NONBLOCK. On failure the descriptor is
// invalid, errno is the system's reason (EINVAL for a file that is not a
// regular one) and reason tells why: "It is a symbolic link", "It is not a
// regular file" or the system's message (a folder's is "Is a directory").
FileDescriptor OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode, std::string& reason);
// The same for a path.
FileDescriptor OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string& reason);
// The same, but a symbolic link at the path is followed and the file it
// leads to judged: for a file whose link the user set up on purpose outside
// any repository (the settings file beside the program).
FileDescriptor OpenRegularFileThroughLinks(const std::string& path, int flags, mode_t mode, std::string& reason);

// Why path could not be opened as a regular file ("It is a symbolic link",
// "Is a directory", "It is not a regular file"); empty when it is one or
// does not exist.
std::string RegularFileProblem(const std::string& path);

}  // namespace platform
