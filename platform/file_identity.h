#pragma once
// Whether a name still leads to a file that is held open: for files in
// folders where someone may remove, rename or replace the entry meanwhile.
#include <string>

#include "platform/file_descriptor.h"

namespace platform {

enum class NameHolds {
  TheFile,        // the name is the open file (or folder) itself
  Nothing,        // the name no longer exists
  SymbolicLink,   // the name is a symbolic link (never followed)
  NotAFile,       // the name is another folder, a pipe, device or socket
  AnotherFile,    // the name is another regular file
  Unknown,        // the name or the file cannot be examined; errno tells why
};

// What the name path holds now, compared with the open file. With
// follow_links the name is judged by what a link at it leads to, so it never
// holds a SymbolicLink.
NameHolds WhatNameHolds(const std::string& path, const FileDescriptor& file, bool follow_links = false);
// The same for the name relative to the open folder (or AT_FDCWD).
NameHolds WhatNameHoldsAt(int folder, const std::string& name, const FileDescriptor& file, bool follow_links = false);

}  // namespace platform
