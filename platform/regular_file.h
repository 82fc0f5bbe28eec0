#pragma once
// Opening a file by name only when the name itself is a regular file: never
// the target of a symbolic link, nor a folder, pipe or device that someone
// put in its place. For files in folders that other users may write to.
#include <sys/types.h>

#include <string>

#include "platform/file_descriptor.h"

namespace platform {

// Opens path with flags (O_CLOEXEC and O_NOFOLLOW are added) and mode. On
// failure the descriptor is invalid and reason tells why: "It is a symbolic
// link", "It is not a regular file" or the system's message (a folder's is
// "Is a directory").
FileDescriptor OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string& reason);
// The same for name relative to the open folder (or AT_FDCWD).
FileDescriptor OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode, std::string& reason);

// Why path could not be opened as a regular file ("It is a symbolic link",
// "Is a directory", "It is not a regular file"); empty when it is one or
// does not exist.
std::string RegularFileProblem(const std::string& path);

}  // namespace platform
